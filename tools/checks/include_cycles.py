#!/usr/bin/env python3
"""Circles in the include graph of src/.

A piece is a file without its extension (x.h and x.cpp are one piece); an
edge is an #include "..." of another piece. Prints the pieces and edges,
and every strongly connected component of more than one piece (a circle)
with the edges inside it; exits 1 when there is one. Argument: src/.
"""
import os, re, sys
root = sys.argv[1] if len(sys.argv) > 1 else "src"
inc = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
nodes, edges = set(), {}
for d, _, fs in os.walk(root):
    for f in fs:
        if not f.endswith((".cpp", ".h")): continue
        p = os.path.join(d, f)
        me = os.path.splitext(os.path.relpath(p, root))[0]
        nodes.add(me)
        for line in open(p, errors="replace"):
            m = inc.match(line)
            if not m: continue
            t = m.group(1)
            cand = os.path.splitext(t)[0]
            if not os.path.exists(os.path.join(root, t)):
                # relative to the including file's folder
                rel = os.path.relpath(os.path.join(d, t), root)
                if os.path.exists(os.path.join(root, rel)): cand = os.path.splitext(rel)[0]
                else: continue
            if cand != me: edges.setdefault(me, set()).add(cand)
sys.setrecursionlimit(10000)
index, low, stack, on, out, i = {}, {}, [], set(), [], [0]
def sc(v):
    index[v] = low[v] = i[0]; i[0] += 1; stack.append(v); on.add(v)
    for w in edges.get(v, ()):
        if w not in index: sc(w); low[v] = min(low[v], low[w])
        elif w in on: low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = []
        while True:
            w = stack.pop(); on.discard(w); comp.append(w)
            if w == v: break
        if len(comp) > 1: out.append(sorted(comp))
for v in sorted(nodes):
    if v not in index: sc(v)
print(f"{len(nodes)} pieces, {sum(len(e) for e in edges.values())} include edges, {len(out)} circles")
for c in out:
    print("  circle:", " ".join(c))
    for a in c:
        for b in sorted(edges.get(a, ())):
            if b in c: print(f"    {a} -> {b}")
sys.exit(1 if out else 0)

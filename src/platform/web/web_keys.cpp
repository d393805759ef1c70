// KeyboardEvent.code names -> USB HID usages -> PC keystrokes (the table of
// keymap_hid shared with the desktop backend).
#include <cstring>

#include "platform/web/web_internal.h"

namespace {

struct CodeName { const char* code; int usage; };

// Every code with a PC key. Letters, digits, F-keys and keypad digits are
// handled by pattern below.
const CodeName code_names[] = {
    {"Enter", HID_RETURN}, {"Escape", HID_ESCAPE}, {"Backspace", HID_BACKSPACE},
    {"Tab", HID_TAB}, {"Space", HID_SPACE}, {"Minus", HID_MINUS}, {"Equal", HID_EQUALS},
    {"BracketLeft", HID_LEFTBRACKET}, {"BracketRight", HID_RIGHTBRACKET},
    {"Backslash", HID_BACKSLASH}, {"Semicolon", HID_SEMICOLON}, {"Quote", HID_APOSTROPHE},
    {"Backquote", HID_GRAVE}, {"Comma", HID_COMMA}, {"Period", HID_PERIOD},
    {"Slash", HID_SLASH}, {"IntlBackslash", HID_NONUSBACKSLASH},
    {"Insert", HID_INSERT}, {"Home", HID_HOME}, {"PageUp", HID_PAGEUP},
    {"Delete", HID_DELETE}, {"End", HID_END}, {"PageDown", HID_PAGEDOWN},
    {"ArrowRight", HID_RIGHT}, {"ArrowLeft", HID_LEFT}, {"ArrowDown", HID_DOWN},
    {"ArrowUp", HID_UP},
    {"NumpadDivide", HID_KP_DIVIDE}, {"NumpadMultiply", HID_KP_MULTIPLY},
    {"NumpadSubtract", HID_KP_MINUS}, {"NumpadAdd", HID_KP_PLUS},
    {"NumpadEnter", HID_KP_ENTER}, {"NumpadDecimal", HID_KP_PERIOD},
};

bool starts_with(const char* s, const char* prefix, const char** rest)
{
    size_t n = std::strlen(prefix);
    if (std::strncmp(s, prefix, n) != 0) return false;
    *rest = s + n;
    return true;
}

// The one code point of a key text that is a single character; -1 when
// the text is longer (a key name such as "Enter" or "Dead").
long single_code_point(const char* s)
{
    const unsigned char* p = (const unsigned char*)s;
    if (!*p) return -1;
    unsigned c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    for (; more > 0; more--) {
        if ((*p & 0xC0) != 0x80) return -1;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return *p ? -1 : (long)c;
}

}  // namespace

int web_code_usage(const char* code)
{
    if (!code) return 0;
    const char* rest = nullptr;
    if (starts_with(code, "Key", &rest) && rest[0] >= 'A' && rest[0] <= 'Z' && !rest[1])
        return HID_A + (rest[0] - 'A');
    if (starts_with(code, "Digit", &rest) && rest[0] >= '0' && rest[0] <= '9' && !rest[1])
        return rest[0] == '0' ? HID_0 : HID_1 + (rest[0] - '1');
    if (starts_with(code, "Numpad", &rest) && rest[0] >= '0' && rest[0] <= '9' && !rest[1])
        return rest[0] == '0' ? HID_KP_0 : HID_KP_1 + (rest[0] - '1');
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
        int n = code[1] - '0';
        if (code[2] >= '0' && code[2] <= '9' && !code[3]) n = n * 10 + (code[2] - '0');
        else if (code[2]) return 0;
        return n >= 1 && n <= 12 ? HID_F1 + n - 1 : 0;
    }
    for (const CodeName& c : code_names)
        if (std::strcmp(c.code, code) == 0) return c.usage;
    return 0;
}

int web_mods(bool shift, bool ctrl, bool alt, bool altgraph, bool caps, bool numlock)
{
    int m = 0;
    if (shift) m |= HID_MOD_SHIFT;
    // AltGr is reported by some systems as Ctrl+Alt as well; the character
    // it selects is in the key's text.
    if (altgraph) m |= HID_MOD_RALT | HID_MOD_MODE;
    else {
        if (ctrl) m |= HID_MOD_CTRL;
        if (alt) m |= HID_MOD_LALT;
    }
    if (caps) m |= HID_MOD_CAPS;
    if (numlock) m |= HID_MOD_NUM;
    return m;
}

HidKey web_map_key(const char* code, const char* key, int mods)
{
    const HidKey none = {HK_NONE, 0, 0};
    int usage = web_code_usage(code);
    if (!usage) return none;
    long cp = single_code_point(key ? key : "");
    // The layout's character for the key, unshifted where that is plain
    // ASCII (the letter rows); keys without one get a value outside 32..126.
    int sym = 0x40000000;
    if (cp >= 0) sym = (cp >= 'A' && cp <= 'Z') ? (int)(cp - 'A' + 'a') : (int)cp;
    HidKey k = hid_map_key(sym, usage, mods);
    if (k.kind != HK_TEXT) return k;
    if (cp >= 32 && cp < 127) return HidKey{HK_KEY, (int)cp, k.scan};
    if (cp >= 0) return none;                            // a letter outside ASCII
    if (key && std::strcmp(key, "Dead") == 0) return none;  // its text comes with a later key
    return k.ascii ? HidKey{HK_KEY, k.ascii, k.scan} : none;
}

// Registration of the linked driver and fonts: good blobs register under
// their standard numbers, damaged ones are refused, and installuserfont
// finds the linked fonts by file name without ever adding one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "platform/le.h"
#include "support/harness.h"

namespace {

struct Linked { const unsigned char* blob; int number; const char* file; };
const Linked kFonts[] = {
    {triplex_font_far, TRIPLEX_FONT, "trip.chr"},
    {european_font_far, EUROPEAN_FONT, "euro.chr"},
    {complex_font_far, COMPLEX_FONT, "lcom.chr"},
    {triplex_script_font_far, TRIPLEX_SCR_FONT, "tscr.chr"},
};

// The blob's own length, from its header (bytes 8..11).
size_t blob_size(const unsigned char* b) {
    return le_u32(b + 8);
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override { fresh_graphics(); }
};

TEST_F(Registration, LinkedFontsRegisterAsTheirStandardNumbers) {
    for (const Linked& f : kFonts) {
        EXPECT_EQ(registerfarbgifont(f.blob), f.number);
        EXPECT_EQ(registerfarbgifont(f.blob), f.number) << "registering again changes nothing";
    }
    EXPECT_GE(registerfarbgidriver(EGAVGA_driver_far), 0);
}

TEST_F(Registration, DamagedBlobsAreRefused) {
    for (const Linked& f : kFonts) {
        const size_t n = blob_size(f.blob);
        ASSERT_GT(n, 600u);
        ASSERT_LT(n, 65536u);
        // Positions: magic, name, size, its complement, glyph count, glyph
        // table, stroke data, the check value itself.
        for (size_t pos : {size_t(0), size_t(5), size_t(9), size_t(14), size_t(17), size_t(40), n / 2, n - 1}) {
            for (unsigned char mask : {0x01, 0x80}) {
                // Padding after the copy: a damaged size must not make the
                // check read past the blob.
                std::vector<unsigned char> copy(f.blob, f.blob + n);
                copy.resize(n + 256, 0);
                copy[pos] ^= mask;
                EXPECT_LT(registerfarbgifont(copy.data()), 0) << f.file << " byte " << pos;
            }
        }
        // The refused copies did not replace the good font.
        settextstyle(f.number, HORIZ_DIR, 4);
        EXPECT_EQ(graphresult(), grOk);
        clearviewport();
        setcolor(WHITE);
        outtextxy(0, 0, "Zum");
        int ink = 0;
        for (int y = 0; y < textheight("Zum"); ++y)
            for (int x = 0; x < textwidth("Zum"); ++x) ink += getpixel(x, y) == WHITE;
        EXPECT_GT(ink, 20) << f.file << " still draws";
    }
    EXPECT_EQ(registerfarbgifont(EGAVGA_driver_far), grInvalidFont) << "a driver is no font";

    // Every byte of the driver counts; its size field is at byte 12.
    const size_t driver_len = blob_size(EGAVGA_driver_far + 4);
    ASSERT_GT(driver_len, 16u);
    ASSERT_LT(driver_len, 1024u);
    for (size_t pos = 0; pos < driver_len; ++pos) {
        std::vector<unsigned char> copy(EGAVGA_driver_far, EGAVGA_driver_far + driver_len);
        copy.resize(driver_len + 64, 0);
        copy[pos] ^= 0x10;
        EXPECT_EQ(registerfarbgidriver(copy.data()), grInvalidDriver) << "driver byte " << pos;
    }
    EXPECT_EQ(registerfarbgidriver(triplex_font_far), grInvalidDriver) << "a font is no driver";
}

TEST_F(Registration, InstalluserfontFindsLinkedFontsByName) {
    const struct { const char* name; int want; } cases[] = {
        {"lcom.chr", COMPLEX_FONT}, {"LCOM.CHR", COMPLEX_FONT}, {"tscr.chr", TRIPLEX_SCR_FONT},
        {"TSCR.CHR", TRIPLEX_SCR_FONT}, {"TsCr", TRIPLEX_SCR_FONT}, {"trip.chr", TRIPLEX_FONT},
        {"EURO.CHR", EUROPEAN_FONT}, {"C:\\TC\\BGI\\LCOM.CHR", COMPLEX_FONT},
    };
    for (int round = 0; round < 50; ++round)
        for (auto& c : cases) ASSERT_EQ(installuserfont(c.name), c.want) << c.name << " call " << round;
    for (const char* unknown : {"sans.chr", "litt.chr", "lcomx.chr", "lco.chr", "", "x"}) {
        EXPECT_EQ(installuserfont(unknown), grError) << unknown;
        EXPECT_EQ(graphresult(), grError);
    }
    // The fonts found are the ones registered: drawing with them works.
    settextstyle(installuserfont("tscr.chr"), HORIZ_DIR, 2);
    EXPECT_EQ(graphresult(), grOk);
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, TRIPLEX_SCR_FONT);
}

}  // namespace

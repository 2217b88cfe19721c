// The statements of the UDMF grammar as the handler receives them, global
// and block assignments alike, whichever source reads them: the fast layer
// and the scans where the buffer holds plenty of bytes ahead, the tokens
// where it does not (reads of one byte at a time).  Both must give the same
// events, and an invalid text the same line.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/udmf/Udmf.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/Textmap.h"
#include "testkit/WadBuilder.h"

namespace {

// Every event written down: block entries and key indexes, values as
// kind:integer/real/boolean, and a global one with its key and text.
class Recorder final : public wad::UdmfHandler {
public:
    void beginBlock(size_t block) override { log += "begin " + std::to_string(block) + ";"; }
    void value(size_t block, size_t key, const wad::UdmfValue& value) override {
        log += std::to_string(block) + "." + std::to_string(key) + "=" + valueText(value) + ";";
    }
    void endBlock(size_t block) override { log += "end " + std::to_string(block) + ";"; }
    void globalValue(std::string_view key, const wad::UdmfValue& value, const wad::UdmfText& text) override {
        log += "global " + std::string(key) + "=" + valueText(value) + " \"" + std::string(text.text) + "\"" +
               (text.longer ? "+" : "") + ";";
    }
    std::string log;

private:
    static std::string valueText(const wad::UdmfValue& value) {
        return std::to_string(static_cast<int>(value.kind)) + ":" + std::to_string(value.integer) + "/" +
               std::to_string(value.real) + "/" + std::to_string(value.boolean);
    }
};

constexpr std::string_view kThingKeys[] = {"type", "x"};
constexpr std::string_view kSectorKeys[] = {"special"};
constexpr wad::UdmfBlockKeys kSchema[] = {{"thing", kThingKeys}, {"sector", kSectorKeys}};

struct Reading {
    bool valid = true;
    uint32_t line = 0;
    std::string log;
};

Reading readText(const std::string& text, size_t readChunk) {
    Recorder recorder;
    const wad::UdmfResult result = wadtest::readTextmap(text, kSchema, recorder, readChunk);
    return {result.valid, result.line, recorder.log};
}

struct StatementCase {
    std::string label;
    std::string text;
    std::string log;  // the events, with the text read by tokens
    uint32_t line;    // 0 for a valid text
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.label; }

class UdmfStatementsTest : public testing::TestWithParam<StatementCase> {};

// Shifted by 0 to 16 bytes and padded, so that the fast layer and the scans
// read what they can, the text gives the events and the line of 1-byte reads.
TEST_P(UdmfStatementsTest, ReadAsTheTokensReadThem) {
    const StatementCase& c = GetParam();
    const Reading tokens = readText(c.text, 1);
    EXPECT_EQ(tokens.log, c.log);
    EXPECT_EQ(tokens.valid, c.line == 0);
    if (c.line != 0) {
        EXPECT_EQ(tokens.line, c.line);
    }
    for (size_t shift = 0; shift < 17; ++shift) {
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        const std::string padding(shift, ' ');
        const Reading whole = readText(padding + c.text + std::string(700, ' '), SIZE_MAX);
        const Reading small = readText(padding + c.text + std::string(700, ' '), 1);
        EXPECT_EQ(whole.log, small.log);
        EXPECT_EQ(whole.valid, small.valid);
        EXPECT_EQ(whole.line, small.line);
        EXPECT_EQ(whole.log, tokens.log);
    }
}

const std::string kThing = "begin 0;0.0=0:3004/0.000000/0;end 0;";

INSTANTIATE_TEST_SUITE_P(
    Statements, UdmfStatementsTest,
    testing::Values(
        StatementCase{"globalWords", "foo = 1;\nbar=2.5;\nns = zdoom ;\nthing { type = 3004; }",
                      "global foo=0:1/0.000000/0 \"\";global bar=1:0/2.500000/0 \"\";"
                      "global ns=3:0/0.000000/0 \"\";" +
                          kThing,
                      0},
        StatementCase{"globalString", "namespace = \"zdoom\";\nthing { type = 3004; }",
                      "global namespace=2:0/0.000000/0 \"zdoom\";" + kThing, 0},
        // A global key is handed over with its first 64 bytes (the first
        // statement of a text is always read by tokens).
        StatementCase{"longGlobalKey", "a = 1;\n" + std::string(70, 'k') + " = true;",
                      "global a=0:1/0.000000/0 \"\";global " + std::string(64, 'k') + "=4:0/0.000000/1 \"\";", 0},
        StatementCase{"globalsBetweenBlocks", "thing { type = 3004; }\nx = 5;\nthing // c\n{ type = 3004; }\ny = -1;\n",
                      kThing + "global x=0:5/0.000000/0 \"\";" + kThing + "global y=0:-1/0.000000/0 \"\";", 0},
        StatementCase{"blockKeysNotGlobals", "sector { special = 9; type = 3004; x = 1; }\nspecial = 9;",
                      "begin 1;1.0=0:9/0.000000/0;end 1;global special=0:9/0.000000/0 \"\";", 0},
        // A statement where it may not stand: the line of its brace.
        StatementCase{"openingInABlock", "thing { type = 3004;\n inner\n {\n x = 1; } }",
                      "begin 0;0.0=0:3004/0.000000/0;", 3},
        StatementCase{"openingWithACommentInABlock", "thing { type = 3004;\n inner // c\n\n {\n}",
                      "begin 0;0.0=0:3004/0.000000/0;", 4},
        StatementCase{"closingOutside", "thing { type = 3004; }\n\n }\nthing { type = 3004; }", kThing, 3},
        StatementCase{"globalWithoutSemicolon", "foo = 1\nthing { type = 3004; }", "", 2},
        StatementCase{"globalWithoutEquals", "foo 1;", "", 1},
        StatementCase{"endInABlock", "thing { type = 3004;\n\n", "begin 0;0.0=0:3004/0.000000/0;", 3}),
    [](const testing::TestParamInfo<StatementCase>& info) { return info.param.label; });

// A block's opening whose line comment starts at the end of the bytes the
// scans look at (a statement and about 500 bytes behind it): wherever the
// "//" falls, the block is read as the tokens read it.
TEST(UdmfStatements, AnOpeningCommentAtTheEndOfTheScansRoom) {
    for (size_t spaces = 480; spaces < 520; ++spaces) {
        SCOPED_TRACE(std::to_string(spaces) + " spaces");
        const std::string text = "thing" + std::string(spaces, ' ') + "// c\n{ type = 3004; }\n";
        const Reading whole = readText(text + std::string(700, ' '), SIZE_MAX);
        EXPECT_TRUE(whole.valid);
        EXPECT_EQ(whole.log, kThing);
        EXPECT_EQ(whole.log, readText(text, 1).log);
    }
}

}  // namespace

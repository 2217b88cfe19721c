// Names escaped for the documents: in JSON a reader sees the name itself,
// in HTML the page shows what that JSON reader reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "frame/TextEscape.h"

using json = nlohmann::json;

namespace {

struct EscapeCase {
    std::string text;
    std::string escaped;
};

class JsonEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscapeTest, ReadsAsTheRealName) {
    const std::string escaped = wad::jsonEscaped(GetParam().text);
    EXPECT_EQ(escaped, GetParam().escaped);
    // A JSON reader sees the name itself where it is well-formed UTF-8.
    std::string quoted(1, '"');
    quoted.append(escaped).push_back('"');
    const json back = json::parse(quoted);
    if (GetParam().text.find_first_of("\x80\xff\xc3\xed\xf4") == std::string::npos ||
        GetParam().escaped.find("\\u00") == std::string::npos) {
        EXPECT_EQ(back.get<std::string>(), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, JsonEscapeTest,
                         testing::Values(EscapeCase{"\xc3\x9c"
                                                    "bung.wad",
                                                    "\\u00dcbung.wad"},
                                         EscapeCase{"a\"b\\c", "a\\\"b\\\\c"},
                                         EscapeCase{"\x01\x1f\x7f", "\\u0001\\u001F\\u007F"},
                                         EscapeCase{"\xe6\x97\xa5", "\\u65e5"},
                                         EscapeCase{"\xf0\x9f\x98\x80", "\\ud83d\\ude00"},
                                         EscapeCase{"\xf4\x8f\xbf\xbf", "\\udbff\\udfff"},
                                         // Bytes of no well-formed sequence stay bytes.
                                         EscapeCase{"\x80\xff", "\\u0080\\u00FF"}, EscapeCase{"\xc3", "\\u00C3"},
                                         EscapeCase{"\xed\xa0\x80", "\\u00ED\\u00A0\\u0080"},
                                         EscapeCase{"\xf4\x90\x80\x80", "\\u00F4\\u0090\\u0080\\u0080"}));

struct HtmlCase {
    std::string text;
    std::string escaped;
};

class HtmlEscapeTest : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlEscapeTest, ReadsAsTheJsonReaderReadsTheName) {
    EXPECT_EQ(wad::htmlEscaped(GetParam().text), GetParam().escaped);
}

const std::string kReplacement = "\xef\xbf\xbd";

INSTANTIATE_TEST_SUITE_P(
    Names, HtmlEscapeTest,
    testing::Values(HtmlCase{"<a&b>\"'", "&lt;a&amp;b&gt;&quot;&#39;"}, HtmlCase{"MAP01", "MAP01"},
                    // UTF-8 as it is, from two to four bytes.
                    HtmlCase{"\xc3\x9c\xe6\x97\xa5\xf0\x9f\x98\x80", "\xc3\x9c\xe6\x97\xa5\xf0\x9f\x98\x80"},
                    // A byte of no sequence is the character of its value, as \u00DC is.
                    HtmlCase{"\xdc"
                             "BUNG",
                             "\xc3\x9c"
                             "BUNG"},
                    HtmlCase{"\xff", "\xc3\xbf"}, HtmlCase{"\xed\xa0\x80", "\xc3\xad\xc2\xa0" + kReplacement},
                    // What HTML does not allow in a document: controls and noncharacters.
                    HtmlCase{"\t\n", "\t\n"}, HtmlCase{"\x01\r\x7f", kReplacement + kReplacement + kReplacement},
                    HtmlCase{"\x85", kReplacement}, HtmlCase{"\xc2\x85", kReplacement},
                    HtmlCase{"\xef\xbf\xbe\xef\xb7\x90", kReplacement + kReplacement},
                    HtmlCase{"\xf4\x8f\xbf\xbf", kReplacement}));

}  // namespace

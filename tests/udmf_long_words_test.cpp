// Words longer than the UDMF reader keeps (more than 4096 bytes): a number
// of any length, classified as its pieces come, has exactly the kind and
// value that the whole word has (classifyUdmfWord, which rounds with every
// digit, as strtod does); long keys, keywords, block names and strings read
// as the short ones do; and none of it depends on where the reads and the
// file's windows end.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "map/udmf/Scan.h"
#include "map/udmf/Udmf.h"
#include "map/udmf/Values.h"
#include "testkit/MemoryFileSystem.h"
#include "testkit/Textmap.h"
#include "testkit/WadBuilder.h"

namespace {

using wad::UdmfValue;
using wad::udmf::LongWord;

// A value as kind:integer/real/boolean, the real exactly (its bits, and
// as a number for the reader of a failure).
std::string valueText(const UdmfValue& value) {
    return std::to_string(static_cast<int>(value.kind)) + ":" + std::to_string(value.integer) + "/" +
           std::to_string(std::bit_cast<uint64_t>(value.real)) + " (" + std::to_string(value.real) + ")/" +
           std::to_string(value.boolean);
}

std::string realText(double real) {
    UdmfValue value;
    value.kind = UdmfValue::Kind::Float;
    value.real = real;
    return valueText(value);
}

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The word through LongWord in pieces of `piece` bytes.
UdmfValue inPieces(const std::string& word, size_t piece) {
    LongWord longWord;
    longWord.begin();
    const auto* bytes = reinterpret_cast<const uint8_t*>(word.data());
    for (size_t at = 0; at < word.size(); at += piece) longWord.add(bytes + at, std::min(piece, word.size() - at));
    return longWord.value();
}

// Checks the word in pieces against the whole word, and a float against
// strtod; the whole word's value.
UdmfValue checkWord(const std::string& word) {
    const UdmfValue whole = wad::classifyUdmfWord(word);
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, word.size() + 1}) {
        EXPECT_EQ(valueText(inPieces(word, piece)), valueText(whole))
            << "pieces of " << piece << ", word of " << word.size() << " bytes: " << word.substr(0, 80);
    }
    // strtod rounds with every digit, but not that of Windows' C runtime
    // (msvcrt), which goes astray on long digits.
    if (whole.kind == UdmfValue::Kind::Float && !kWindows) {
        EXPECT_EQ(valueText(whole), realText(std::strtod(word.c_str(), nullptr))) << word.substr(0, 80);
    }
    return whole;
}

// Decimal digits of n * 2^e (n odd or not), exactly: integer part and
// fraction, from a base-10^9 number multiplied by 2 or 5.
struct Decimal {
    std::string whole;
    std::string fraction;
};

Decimal exactDecimal(uint64_t n, int e) {
    std::vector<uint32_t> limbs;  // little-endian, base 10^9
    for (uint64_t m = n; m != 0; m /= 1'000'000'000) limbs.push_back(static_cast<uint32_t>(m % 1'000'000'000));
    const uint32_t factor = e >= 0 ? 2 : 5;
    for (int k = 0; k < std::abs(e); ++k) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs) {
            const uint64_t product = uint64_t{limb} * factor + carry;
            limb = static_cast<uint32_t>(product % 1'000'000'000);
            carry = product / 1'000'000'000;
        }
        if (carry != 0) limbs.push_back(static_cast<uint32_t>(carry));
    }
    std::string digits = std::to_string(limbs.back());
    for (size_t k = limbs.size() - 1; k-- > 0;) {
        const std::string part = std::to_string(limbs[k]);
        digits += std::string(9 - part.size(), '0') + part;
    }
    if (e >= 0) return {digits, ""};
    const auto places = static_cast<size_t>(-e);
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    return {digits.substr(0, digits.size() - places), digits.substr(digits.size() - places)};
}

size_t significantDigits(const Decimal& d) {
    const std::string all = d.whole + d.fraction;
    return all.size() - std::min(all.find_first_not_of('0'), all.size());
}

// A midpoint of two neighbouring doubles, m * 2^e with m odd: lower and
// upper are the neighbours.
struct Midpoint {
    std::string label;
    uint64_t m;
    int e;
};

void PrintTo(const Midpoint& c, std::ostream* os) { *os << c.label; }

class LongWordMidpointTest : public testing::TestWithParam<Midpoint> {};

// The midpoint written out rounds to the even neighbour; a digit that is
// not 0 at the 799th, 800th, 801st or 5000th significant place, or far
// behind zeros, rounds it up; 9s behind one less rounds it down; signs,
// exponents and leading zeros change nothing of that.
TEST_P(LongWordMidpointTest, RoundsWithEveryDigit) {
    const Midpoint& c = GetParam();
    const double lower = std::ldexp(static_cast<double>(c.m - 1), c.e);
    const double upper = std::ldexp(static_cast<double>(c.m + 1), c.e);
    const Decimal exact = exactDecimal(c.m, c.e);
    const std::string fraction = exact.fraction.empty() ? "0" : exact.fraction;
    const std::string written = exact.whole + "." + fraction;
    const size_t significant = significantDigits(exact);
    ASSERT_LT(significant, 799u);
    const size_t writtenSignificant = significantDigits({exact.whole, fraction});

    const double even = (static_cast<uint64_t>((c.m - 1) / 2) % 2 == 0) ? lower : upper;
    EXPECT_EQ(valueText(checkWord(written)), realText(even));
    EXPECT_EQ(valueText(checkWord(written + std::string(5000, '0'))), realText(even));
    EXPECT_EQ(valueText(checkWord("-" + written)), realText(-even));
    for (const size_t place : {size_t{799}, size_t{800}, size_t{801}, size_t{802}, size_t{5000}, size_t{300000}}) {
        SCOPED_TRACE("a 1 at significant place " + std::to_string(place));
        const std::string up = written + std::string(place - 1 - writtenSignificant, '0') + "1";
        EXPECT_EQ(valueText(checkWord(up)), realText(upper));
        EXPECT_EQ(valueText(checkWord("-" + up)), realText(-upper));
        EXPECT_EQ(valueText(checkWord("+" + up)), realText(upper));
        // The same with the point moved into the exponent.
        const std::string digitsOnly = exact.whole + up.substr(exact.whole.size() + 1);
        EXPECT_EQ(valueText(checkWord("0." + digitsOnly + "e" + std::to_string(exact.whole.size()))), realText(upper));
        EXPECT_EQ(valueText(checkWord(std::string(5000, '0') + "." + digitsOnly + "E+" + std::string(5000, '0') +
                                      std::to_string(exact.whole.size()))),
                  realText(upper));
    }
    if (!exact.fraction.empty()) {
        // The midpoint's last digit is a 5: one less and 9s behind it.
        std::string below = written;
        below.back() = '4';
        for (const size_t nines : {size_t{800}, size_t{5000}}) {
            EXPECT_EQ(valueText(checkWord(below + std::string(nines, '9'))), realText(lower));
            EXPECT_EQ(valueText(checkWord(below + std::string(nines, '9') + "e0")), realText(lower));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Midpoints, LongWordMidpointTest,
                         testing::Values(Midpoint{"oneAndHalfAnUlp", (uint64_t{1} << 53) + 1, -53},
                                         Midpoint{"twoToThe53PlusOne", (uint64_t{1} << 53) + 1, 0},
                                         Midpoint{"halfTheLeastSubnormal", 1, -1075},
                                         Midpoint{"threeHalvesOfTheLeastSubnormal", 3, -1075},
                                         // 767 significant digits, the most a midpoint has.
                                         Midpoint{"belowTheLeastNormal", (uint64_t{1} << 53) - 1, -1075},
                                         Midpoint{"nearTheLargest", (uint64_t{1} << 53) + 1, 970},
                                         // Halfway between the largest double and 2^1024: an infinity.
                                         Midpoint{"pastTheLargest", (uint64_t{1} << 54) - 1, 970}),
                         [](const testing::TestParamInfo<Midpoint>& info) { return info.param.label; });

// Digits of a fixed pseudo-random sequence, the first not 0.
std::string someDigits(size_t count, uint32_t seed) {
    std::string digits;
    uint32_t state = seed;
    for (size_t k = 0; k < count; ++k) {
        state = state * 1664525u + 1013904223u;
        digits += static_cast<char>('0' + (state >> 24) % 10);
    }
    if (!digits.empty() && digits[0] == '0') digits[0] = '7';
    return digits;
}

// Numbers of 799, 800, 801 and thousands of significant digits, the point
// anywhere, with and without exponents, against the whole word and strtod.
TEST(LongWord, ManyDigitsAsTheWholeWord) {
    uint32_t seed = 1;
    for (const size_t count : {size_t{799}, size_t{800}, size_t{801}, size_t{4095}, size_t{4097}, size_t{20000}}) {
        for (const size_t point : {size_t{1}, size_t{17}, size_t{309}, size_t{400}, count - 1}) {
            const std::string digits = someDigits(count, seed++);
            const std::string number = digits.substr(0, point) + "." + digits.substr(point);
            for (const std::string& exponent : {std::string(), std::string("e-300"), std::string("e-700"),
                                                std::string("E+5"), std::string("e-20300"), std::string("e0")}) {
                checkWord(number + exponent);
                checkWord("-" + number + exponent);
                checkWord("0.000" + digits + exponent);
            }
        }
    }
}

struct WordCase {
    std::string label;
    std::string word;
    std::string value;  // valueText of the whole word
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.label; }

class LongWordKindTest : public testing::TestWithParam<WordCase> {};

TEST_P(LongWordKindTest, ClassifiedAsTheWholeWord) {
    const WordCase& c = GetParam();
    EXPECT_EQ(valueText(checkWord(c.word)), c.value);
}

std::string integerText(int32_t n) {
    UdmfValue value;
    value.kind = UdmfValue::Kind::Integer;
    value.integer = n;
    return valueText(value);
}

const std::string kKeyword = valueText(UdmfValue());
const std::string kZeros(5000, '0');

INSTANTIATE_TEST_SUITE_P(
    Kinds, LongWordKindTest,
    testing::Values(
        // Integers keep their value behind leading zeros; too large they are no integer.
        WordCase{"octalBehindZeros", kZeros + "17", integerText(15)},
        WordCase{"negativeOctal", "-" + kZeros + "17", integerText(-15)},
        WordCase{"hexBehindZeros", "0x" + kZeros + "fF", integerText(255)},
        WordCase{"leastHex", "-0x" + kZeros + "80000000", integerText(std::numeric_limits<int32_t>::min())},
        WordCase{"hexTooLarge", "0x" + kZeros + "80000000", kKeyword},
        WordCase{"hexNotAHexDigit", "0x" + kZeros + "g", kKeyword},
        WordCase{"largestOctal", "+" + kZeros + "17777777777", integerText(std::numeric_limits<int32_t>::max())},
        WordCase{"octalTooLarge", kZeros + "20000000000", kKeyword}, WordCase{"notOctal", kZeros + "9", kKeyword},
        WordCase{"zeros", kZeros, integerText(0)}, WordCase{"negativeZeros", "-" + kZeros, integerText(0)},
        WordCase{"decimalTooLarge", "1" + kZeros, kKeyword},
        WordCase{"longDigitsNoPoint", std::string(20000, '9'), kKeyword},
        // Floats: a point, digits, an exponent.
        WordCase{"floatBehindZeros", kZeros + "9.5", realText(9.5)},
        WordCase{"pointAtTheEnd", "1" + kZeros + ".", realText(std::numeric_limits<double>::infinity())},
        WordCase{"negativeZeroFloat", "-" + kZeros + "." + kZeros, realText(-0.0)},
        WordCase{"zeroWithAHugeExponent", "0." + kZeros + "e99999999999999999999", realText(0.0)},
        WordCase{"tinyFraction", "0." + kZeros + "1", realText(0.0)},
        WordCase{"digitsAgainstTheExponent", "1" + kZeros + ".0e-5000", realText(1.0)},
        WordCase{"fractionAgainstTheExponent", "0." + kZeros + "25e5001", realText(2.5)},
        WordCase{"exponentBehindZeros", "1.5e" + kZeros + "3", realText(1500.0)},
        WordCase{"hugeExponent", "1.5e" + std::string(5000, '9'), realText(std::numeric_limits<double>::infinity())},
        WordCase{"hugeNegativeExponent", "-1.5e-" + std::string(5000, '9'), realText(-0.0)},
        // Not numbers: keywords.
        WordCase{"noExponentDigits", "1." + kZeros + "e", kKeyword},
        WordCase{"exponentSignOnly", "1." + kZeros + "e-", kKeyword},
        WordCase{"twoPoints", "1." + kZeros + ".5", kKeyword},
        WordCase{"letterBehindDigits", "1." + kZeros + "x", kKeyword},
        WordCase{"pointFirst", "." + kZeros + "5", kKeyword},
        WordCase{"signAndLetters", "-" + std::string(5000, 'a'), kKeyword},
        WordCase{"identifier", "true" + std::string(5000, 'e'), kKeyword}, WordCase{"sign", "+", kKeyword},
        WordCase{"empty", "", kKeyword},
        // Short words are classified as they are.
        WordCase{"true", "TRUE",
                 [] {
                     UdmfValue value;
                     value.kind = UdmfValue::Kind::Boolean;
                     value.boolean = true;
                     return valueText(value);
                 }()},
        WordCase{"hexAlone", "0x", kKeyword}, WordCase{"shortFloat", "-2.5e1", realText(-25.0)},
        WordCase{"shortHex", "0x7fffffff", integerText(std::numeric_limits<int32_t>::max())}),
    [](const testing::TestParamInfo<WordCase>& info) { return info.param.label; });

// A global key is kept with its first 64 bytes.
TEST(LongWord, KeepsTheFirstBytes) {
    const std::string word = someDigits(100, 9);
    LongWord longWord;
    longWord.begin();
    longWord.add(reinterpret_cast<const uint8_t*>(word.data()), 30);
    longWord.add(reinterpret_cast<const uint8_t*>(word.data()) + 30, 70);
    EXPECT_EQ(longWord.head(), word.substr(0, wad::udmf::kMaxStringText));
}

// The reader over a text: every event, values exactly.
class Recorder final : public wad::UdmfHandler {
public:
    void beginBlock(size_t block) override { log += "begin " + std::to_string(block) + ";"; }
    void value(size_t block, size_t key, const UdmfValue& value) override {
        log += std::to_string(block) + "." + std::to_string(key) + "=" + valueText(value) + ";";
    }
    void endBlock(size_t block) override { log += "end " + std::to_string(block) + ";"; }
    void globalValue(std::string_view key, const UdmfValue& value, const wad::UdmfText& text) override {
        log += "global " + std::string(key) + "=" + valueText(value) + " \"" + std::string(text.text) + "\"" +
               (text.longer ? "+" : "") + ";";
    }
    std::string log;
};

constexpr std::string_view kThingKeys[] = {"type", "x"};
constexpr wad::UdmfBlockKeys kSchema[] = {{"thing", kThingKeys}};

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

struct TextCase {
    std::string label;
    std::string text;
    std::string log;
    uint32_t line;  // 0 for a valid text
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class LongWordTextTest : public testing::TestWithParam<TextCase> {};

// Read whole and in reads of 1 and of 4093 bytes, and shifted so that the
// file's windows end elsewhere in the long word: the same events.
TEST_P(LongWordTextTest, ReadAsShortWordsAre) {
    const TextCase& c = GetParam();
    for (const size_t shift : {size_t{0}, size_t{1}, size_t{4095}, size_t{200000}}) {
        for (const size_t chunk : {size_t{1}, size_t{4093}, SIZE_MAX}) {
            SCOPED_TRACE("shifted by " + std::to_string(shift) + ", reads of " + std::to_string(chunk));
            const Reading reading = readText(std::string(shift, ' ') + c.text, chunk);
            EXPECT_EQ(reading.log, c.log);
            EXPECT_EQ(reading.valid, c.line == 0);
            EXPECT_EQ(reading.line, c.line);
        }
    }
}

const std::string kString = [] {
    UdmfValue value;
    value.kind = UdmfValue::Kind::String;
    return valueText(value);
}();
const std::string kLong(300000, 'k');  // longer than a window of the file
const std::string kNear(4096, 'k');    // the longest word kept whole

// The event of "x = word;", as the first of its block or a later one.
std::string xValues(const std::string& word) { return "0.1=" + valueText(wad::classifyUdmfWord(word)) + ";"; }
std::string xValue(const std::string& word) { return "begin 0;" + xValues(word); }

INSTANTIATE_TEST_SUITE_P(
    Texts, LongWordTextTest,
    testing::Values(
        TextCase{"longNumber", "thing { x = 1." + std::string(300000, '3') + "e2; }",
                 xValue("1." + std::string(300000, '3') + "e2") + "end 0;", 0},
        TextCase{
            "longRoundedUp",
            "thing { x = 1.00000000000000011102230246251565404236316680908203125" + std::string(300000, '0') + "1; }",
            "begin 0;0.1=" + realText(std::nextafter(1.0, 2.0)) + ";end 0;", 0},
        TextCase{"longInteger", "thing {\nx\n=\n" + std::string(300000, '0') + "777\n;\n}",
                 "begin 0;0.1=" + integerText(511) + ";end 0;", 0},
        TextCase{"numbersAroundTheKeptLength",
                 "thing { x = 1." + std::string(4094, '5') + "; x = 1." + std::string(4095, '5') + "; x = 1." +
                     std::string(4096, '5') + "; }",
                 xValue("1." + std::string(4094, '5')) + xValues("1." + std::string(4095, '5')) +
                     xValues("1." + std::string(4096, '5')) + "end 0;",
                 0},
        TextCase{"longKeyword", "thing { x = " + kLong + "; type = 5; }",
                 "begin 0;0.1=" + kKeyword + ";0.0=" + integerText(5) + ";end 0;", 0},
        // A long key is no key of the block, even if it starts as one.
        TextCase{"longKey", "thing { x" + kLong + " = 5; type = 3004; }",
                 "begin 0;0.0=" + integerText(3004) + ";end 0;", 0},
        TextCase{"keyOfTheKeptLength", "thing { " + kNear + " = 5; type = 3004; }",
                 "begin 0;0.0=" + integerText(3004) + ";end 0;", 0},
        TextCase{"longGlobalKey", "a = 1;\n" + kLong + " = 2.5;",
                 "global a=" + integerText(1) + " \"\";global " + std::string(64, 'k') + "=" + realText(2.5) + " \"\";",
                 0},
        TextCase{"longBlockName", "thing" + kLong + " { x = 5; }\nthing { x = 6; }",
                 "begin 0;0.1=" + integerText(6) + ";end 0;", 0},
        TextCase{"longGlobalString", "namespace = \"" + std::string(300000, 'z') + "\";",
                 "global namespace=" + kString + " \"" + std::string(64, 'z') + "\"+;", 0},
        TextCase{"longEscapedString", "thing { x = \"" + std::string(300000, '\\') + "\"; }",
                 "begin 0;0.1=" + kString + ";end 0;", 0},
        // After a long word, an error has its line.
        TextCase{"errorAfterALongNumber", "thing {\nx = 1." + std::string(300000, '7') + "\n\n5; }", "begin 0;", 4},
        TextCase{"errorAfterALongKey", "thing {\n" + kLong + "\n\n;", "begin 0;", 4},
        TextCase{"textEndsInALongWord", "thing {\nx = " + kLong, "begin 0;", 2}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.label; });

}  // namespace

// The one JSON writer: commas between members and elements, nesting, the
// lines of a lined array, the escapes of strings and the end of the
// document, each byte as the documents of both programs write them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/JsonWriter.h"
#include "frame/ReportOutput.h"
#include "testkit/MemoryFileSystem.h"

using namespace wadtest;

namespace {

struct WriterCase {
    const char* name;
    // The calls to make on the writer, kept as a function so that the test can run them on a
    // writer it makes itself.
    std::function<void(wad::JsonWriter&)> write;
    std::string bytes;
};

class JsonWriterTest : public testing::TestWithParam<WriterCase> {};

TEST_P(JsonWriterTest, WritesTheDocumentsBytes) {
    MemoryFileSystem fs;
    {
        wad::ReportOutput out(fs);
        wad::JsonWriter json(out);
        GetParam().write(json);
        // finish() comes after the last call on the writer and before the text is read.
        out.finish();
    }
    EXPECT_EQ(fs.standardOutputText(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, JsonWriterTest,
    testing::Values(WriterCase{"EmptyObjectEndsTheLine",
                               [](wad::JsonWriter& j) {
                                   // Closing the outermost object is what brings the CR LF: the
                                   // calls ask for no line end.
                                   j.beginObject();
                                   j.endObject();
                               },
                               "{}\r\n"},
                    WriterCase{"MembersAreSeparatedByCommas",
                               [](wad::JsonWriter& j) {
                                   j.beginObject();
                                   // The literal 2147483648 does not fit an int, so the least
                                   // value is reached by subtraction and the argument keeps the
                                   // type int.
                                   j.member("a", -2147483647 - 1);
                                   // A comma belongs before a key after the first, not before the
                                   // value that follows a key.
                                   j.key("b");
                                   j.boolean(false);
                                   j.key("c");
                                   j.null();
                                   j.key("d");
                                   j.numberText("0.19457");
                                   j.key("e");
                                   j.string("x");
                                   j.endObject();
                               },
                               "{\"a\":-2147483648,\"b\":false,\"c\":null,\"d\":0.19457,\"e\":\"x\"}\r\n"},
                    WriterCase{"ElementsOfNestedArraysAndObjects",
                               [](wad::JsonWriter& j) {
                                   // The outer array's first element takes no comma, yet the empty
                                   // array has to count as an element: the object after it does
                                   // take one.
                                   j.beginArray();
                                   j.beginArray();
                                   j.endArray();
                                   j.beginObject();
                                   j.key("k");
                                   j.beginArray();
                                   j.number(1);
                                   j.number(2);
                                   j.endArray();
                                   j.endObject();
                                   j.boolean(true);
                                   j.endArray();
                               },
                               "[[],{\"k\":[1,2]},true]\r\n"},
                    // The maps of both programs: each element, and the end, on a line of its own.
                    WriterCase{"LinedArrayPutsEachElementOnALine",
                               [](wad::JsonWriter& j) {
                                   j.beginObject();
                                   j.key("maps");
                                   // Two elements give three line breaks: after the bracket, after
                                   // the comma and before the closing bracket. The inner array
                                   // "found" stays on its line, so the layout belongs to this one
                                   // array, not to what it holds.
                                   j.beginLinedArray();
                                   for (int i = 0; i < 2; ++i) {
                                       j.beginObject();
                                       j.member("n", i);
                                       j.key("found");
                                       j.beginArray();
                                       j.endArray();
                                       j.endObject();
                                   }
                                   // The same endArray() closes both kinds of array, so the writer
                                   // has to know which kind is open.
                                   j.endArray();
                                   j.endObject();
                               },
                               "{\"maps\":[\r\n{\"n\":0,\"found\":[]},\r\n{\"n\":1,\"found\":[]}\r\n]}\r\n"},
                    WriterCase{"EmptyLinedArrayEndsOnALine",
                               [](wad::JsonWriter& j) {
                                   j.beginObject();
                                   j.key("maps");
                                   j.beginLinedArray();
                                   // With no elements there is one break, not two: the one after
                                   // the bracket already puts the end on a line of its own.
                                   j.endArray();
                                   j.member("after", 3);
                                   j.endObject();
                               },
                               "{\"maps\":[\r\n],\"after\":3}\r\n"},
                    // Quotes, backslashes, controls, a well-formed sequence as its code
                    // point, a surrogate pair above U+FFFF, and a stray byte on its own
                    // (as its byte, in capitals).
                    WriterCase{
                        "StringsAreEscaped",
                        [](wad::JsonWriter& j) {
                            j.beginArray();
                            j.string("a\"b\\c");
                            // CR and LF take the six-character form with capitals, not JSON's
                            // short \r and \n, and DEL is escaped although JSON does not ask for
                            // it.
                            j.string(std::string("\x01\r\n\x7f", 4));
                            j.string("\xc3\x9c");
                            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give d83d,
                            // and its lower ten, 0x200, give de00.
                            j.string("\xf0\x9f\x98\x80");
                            // DC opens a two-byte sequence that has no second byte here, so it is
                            // escaped by its own value; the capitals alone tell it from the U+00DC
                            // decoded from C3 9C above.
                            j.string("\xdc");
                            j.string("");
                            j.endArray();
                        },
                        "[\"a\\\"b\\\\c\",\"\\u0001\\u000D\\u000A\\u007F\",\"\\u00dc\",\"\\ud83d\\ude00\",\"\\u00DC\","
                        "\"\"]\r\n"},
                    WriterCase{"TwoDocumentsOneAfterTheOther",
                               [](wad::JsonWriter& j) {
                                   j.beginObject();
                                   j.member("a", 1);
                                   j.endObject();
                                   // The writer is used again with no reset: the second document
                                   // must start without a comma.
                                   j.beginObject();
                                   j.member("b", 2);
                                   j.endObject();
                               },
                               "{\"a\":1}\r\n{\"b\":2}\r\n"}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace

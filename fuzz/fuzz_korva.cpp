// korva over arbitrary WAD bytes.  The first five bytes choose the switches
// and, optionally, one file operation that fails (else the fifth byte
// chooses the output form); the rest is the WAD file.
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/RunChecks.h"
#include "korva/Korva.h"
#include "testkit/MemoryFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const uint8_t flags = data[0];
    std::vector<std::string> arguments = {"f.wad"};
    if (flags & 1) arguments.push_back("/S");
    if (flags & 2) arguments.push_back("/N");
    if (flags & 4) arguments.push_back("/A");
    if (flags & 8) arguments.push_back("/I");
    if (flags & 16) arguments.push_back("/Rreport.txt");
    if (flags & 32) arguments.push_back("/MMAP01");
    arguments.push_back("/D" + std::to_string(data[1] % 5 + 1));
    arguments.push_back("/P" + std::to_string(data[1] / 5));  // 0..51: 51 is refused
    const int find = data[2] | (data[3] & 0x1F) << 8;         // 0..8191: above 4999 is refused
    if (flags & 64) arguments.push_back("/F" + std::to_string(find));
    // The top bits of the fourth byte: /T and the rule.
    if (data[3] & 0x20) arguments.push_back("/T");
    static const char* const kRules[] = {"/Cdoom", "/Cboom", "/Czdoom", "/Cnone"};
    arguments.push_back(kRules[data[3] >> 6]);
    static const char* const kForms[] = {"", "/Ojson", "/Ocsv", "/Owiki", "/Omarkdown", "/Ohtml"};
    const std::string form = (flags & 128) ? "" : kForms[data[4] % std::size(kForms)];
    if (!form.empty()) arguments.push_back(form);

    wadtest::MemoryFileSystem fs;
    fs.addFile("f.wad", std::vector<uint8_t>(data + 5, data + size));
    if (flags & 128) fs.failCall(data[4], EIO);
    const int status = korva::runKorva(arguments, fs);
    // A failed write to standard output may take the failure line with it.
    if (fuzzcheck::failedOnStandardOutput(fs, (flags & 128) ? data[4] : 0)) return 0;
    // A document keeps its messages (no WAD, a refused switch) and its
    // failure line on standard error, and goes to the report file with /R.
    if (!form.empty() && fs.standardOutputText().empty()) {
        if (status != 1 && status != 3 && !((status == 0 || status == 100) && (flags & 16)))
            fuzzcheck::broken("no document, and no message status", "");
        if ((flags & 16) && status != 1 && status != 3 && fs.hasFile("report.txt"))
            fuzzcheck::checkDocumentRun(status, fs.text("report.txt"), fs.standardErrorText());
        return 0;
    }
    if (form.empty())
        fuzzcheck::checkRun(status, fs.standardOutputText());
    else
        fuzzcheck::checkDocumentRun(status, fs.standardOutputText(), fs.standardErrorText());
    if (!(flags & 128) && status != 0 && status != 100 && !(status == 1 && !form.empty()))
        fuzzcheck::broken("unexpected status", fs.standardOutputText());
    return 0;
}

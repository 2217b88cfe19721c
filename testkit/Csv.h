// A reader of CSV text after RFC 4180, for the tests: records end in CR LF,
// fields are separated by commas, and a quoted field may hold commas, CR,
// LF and doubled quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wadtest {

using CsvRow = std::vector<std::string>;

// The rows of the text, or nothing when it is not well-formed CSV.
inline std::optional<std::vector<CsvRow>> parseCsv(std::string_view text) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"' && field.empty()) {
            ++i;
            for (;;) {
                if (i >= text.size()) return std::nullopt;  // an unterminated quote
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r') return std::nullopt;
            continue;
        }
        if (text[i] == ',') {
            row.push_back(field);
            field.clear();
            ++i;
        } else if (text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') return std::nullopt;
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            i += 2;
        } else if (text[i] == '\n' || text[i] == '"') {
            return std::nullopt;  // a bare LF, or a quote inside an unquoted field
        } else {
            field += text[i++];
        }
    }
    if (!row.empty() || !field.empty()) return std::nullopt;  // the last record has no CR LF
    return rows;
}

}  // namespace wadtest

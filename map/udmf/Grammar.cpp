// The grammar of UDMF text, as the block loop of the reader: global
// assignments, checked and skipped, and blocks of assignments, whose named
// keys go to the handler.  Each step tries the fast layer first, then the
// reader's step straight from the buffer, then the tokens.
#include <array>
#include <cstdint>
#include <string>

#include "map/udmf/FastLayer.h"
#include "map/udmf/Keys.h"
#include "map/udmf/Reader.h"
#include "map/udmf/Udmf.h"

namespace wad {

using udmf::kNone;
using udmf::kPackedName;
using udmf::Reader;
using udmf::Tok;
using udmf::Token;

std::string invalidTextmapLine(const std::string& currentMap, uint32_t line) {
    return "The TEXTMAP of " + currentMap + " is not valid UDMF (line " + std::to_string(line) + ").";
}

UdmfResult readUdmf(WadFile& file, const DirectoryEntry& entry, std::span<const UdmfBlockKeys> schema,
                    UdmfHandler& handler) {
    if (entry.size <= 0) return {};
    Reader reader(file, entry.filePos, static_cast<uint64_t>(entry.size));
    std::array<udmf::PackedKeys, 4> packed{};
    std::array<uint64_t, 4> blockWords{};  // the packed block names; 0 for a long one
    for (size_t b = 0; b < schema.size() && b < packed.size(); ++b) {
        packed[b] = udmf::packKeys(schema[b].keys);
        if (schema[b].block.size() <= kPackedName)
            blockWords[b] = udmf::packName(schema[b].block.data(), schema[b].block.size());
    }
    udmf::FastLayer fast(packed, handler);
    const auto invalid = [&](const Token& at) { return UdmfResult{false, reader.lineAt(at.offset)}; };

    for (;;) {
        size_t block = kNone;
        std::string_view blockName;
        const uint8_t* headerStart = nullptr;
        size_t headerShape = 0;
        bool headerComment = false;
        if (reader.fastBlockOpen(blockName, headerStart, headerShape, headerComment)) {
            // The name has bytes to spare behind it in the buffer.
            const uint64_t packedName =
                blockName.size() <= kPackedName ? udmf::packNameInBuffer(blockName.data(), blockName.size()) : 0;
            for (size_t b = 0; b < schema.size(); ++b)
                if (packedName != 0 ? packedName == blockWords[b] : udmf::sameLowerName(blockName, schema[b].block))
                    block = b;
            fast.blockOpened(block, headerStart, headerShape, headerComment);
            if (block != kNone) handler.beginBlock(block);
        } else {
            const Token name = reader.next();
            if (name.kind == Tok::End) return {};
            if (name.kind != Tok::Word || !name.identifier) return invalid(name);
            for (size_t b = 0; b < schema.size(); ++b)
                if (udmf::sameLowerName(name.text, schema[b].block)) block = b;

            // The name's text lasts until the next token.
            const std::string key(name.text.substr(0, udmf::kMaxStringText));
            const Token opening = reader.next();
            if (opening.kind == Tok::Equals) {
                // A global assignment, such as the namespace: handed over
                // once its semicolon has been read.
                const Token value = reader.next();
                if (value.kind != Tok::Word && value.kind != Tok::String) return invalid(value);
                UdmfValue parsed;
                std::string text;
                bool longer = false;
                if (value.kind == Tok::String) {
                    parsed.kind = UdmfValue::Kind::String;
                    text = value.text;
                    longer = reader.stringWasLong();
                } else {
                    parsed = classifyUdmfWord(value.text);
                }
                const Token end = reader.next();
                if (end.kind != Tok::Semicolon) return invalid(end);
                handler.globalValue(key, parsed, {text, longer});
                continue;
            }
            if (opening.kind != Tok::Open) return invalid(opening);
            fast.blockEntered(block);
            if (block != kNone) handler.beginBlock(block);
        }

        for (;;) {
            reader.moveTo(fast.advance(reader.cursor(), reader.bufferEnd(), block));
            std::string_view keyText, valueText;
            const Reader::Fast step = reader.fastStep(keyText, valueText);
            if (step == Reader::Fast::Close) break;
            if (step == Reader::Fast::Assignment) {
                if (block != kNone) {
                    const size_t keyIndex = udmf::findKeyInBuffer(packed[block], keyText);
                    if (keyIndex != kNone) handler.value(block, keyIndex, classifyUdmfWord(valueText));
                }
                continue;
            }
            const Token key = reader.next();
            if (key.kind == Tok::Close) break;
            if (key.kind != Tok::Word || !key.identifier) return invalid(key);
            const size_t keyIndex = block != kNone ? udmf::findKey(packed[block], key.text) : kNone;
            const Token equals = reader.next();
            if (equals.kind != Tok::Equals) return invalid(equals);
            const Token value = reader.next();
            if (value.kind != Tok::Word && value.kind != Tok::String) return invalid(value);
            UdmfValue parsed;
            if (keyIndex != kNone) {
                if (value.kind == Tok::String)
                    parsed.kind = UdmfValue::Kind::String;
                else
                    parsed = classifyUdmfWord(value.text);
            }
            const Token end = reader.next();
            if (end.kind != Tok::Semicolon) return invalid(end);
            if (keyIndex != kNone) handler.value(block, keyIndex, parsed);
        }
        if (block != kNone) handler.endBlock(block);
    }
}

}  // namespace wad

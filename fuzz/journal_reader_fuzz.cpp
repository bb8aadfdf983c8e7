// The recovery journal's reader on any bytes, then what recovery does with what it read: the
// map from the journal's copy, the operations replayed on a small picture, the table. What was
// read is written again and must read back the same.
// The first byte chooses the bytes' form: odd, every record's CRC is made right first, so that
// mutations reach the operations and the table instead of failing the check; even, as they are.
#include "project/opened_map.h"
#include "project/recovery_journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::uint32_t crc32(const char* data, std::size_t size) {
    std::uint32_t crc = ~0u;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint8_t(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Walks the records after the magic line and writes each one's CRC as it should be.
void fixChecksums(std::string& bytes) {
    std::size_t pos = 12;
    while (bytes.size() >= pos + 9) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= std::uint32_t(std::uint8_t(bytes[pos + 1 + i])) << (8 * i);
        if (bytes.size() - pos - 9 < length) return;
        const std::size_t end = pos + 5 + length;
        const std::uint32_t crc = crc32(bytes.data() + pos, 5 + length);
        for (int i = 0; i < 4; ++i)
            bytes[end + i] = char((crc >> (8 * i)) & 0xFF);
        pos = end + 4;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) fixChecksums(bytes);
    project::JournalContent content;
    if (!project::parseJournal(bytes, content)) return 0;

    // Recovery replays only on a picture of the journal's size; a small one stands for it.
    static const common::Raster picture = [] {
        common::Raster p(24, 16);
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                p.setPixel(x, y, common::Rgb((x * 37 + y * 11) & 0xFF) * 0x010101);
        return p;
    }();
    project::OpenedMap base =
        project::openedMap(content.head.mapFile, "fuzz.map", 6, picture.width(), picture.height());
    if (base.map.width() != picture.width() || base.map.height() != picture.height()) std::abort();
    project::MapEditor editor;
    editor.reset(base.map);
    project::replayOperations(content.operations, editor, base.map, picture);
    project::RegionAttributes attrs;
    if (content.table && !project::readJournalTable(*content.table, attrs)) std::abort();

    project::JournalContent again;
    if (!project::parseJournal(project::journalBytes(content), again)) std::abort();
    if (again.head.picturePath != content.head.picturePath ||
        again.head.width != content.head.width || again.head.height != content.head.height ||
        again.head.mapFile != content.head.mapFile || again.operations != content.operations ||
        again.table != content.table)
        std::abort();
    return 0;
}

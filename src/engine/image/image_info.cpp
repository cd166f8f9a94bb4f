/*
 * Recognises an image by its leading bytes and works out its display size in points without
 * decoding any pixels. ReadImageInfo picks one reader by signature; the reader collects width,
 * height and resolution through the bounds-checked Bytes and hands them to Sized, which refuses
 * empty sizes and converts the rest. Tiff and Jpeg share ReadTiffDirectory, because an Exif block
 * is a TIFF structure inside the JPEG. A missing resolution travels as 0 until Sized replaces it.
 */
#include "engine/image/image_info.h"

#include <cstdint>

namespace inkveil::engine {
namespace {

constexpr double kDefaultDpi = 96.0;
constexpr double kInchesPerMeter = 39.3700787;

class Bytes {
  public:
    // Only a reference is kept, so the string must outlive this object.
    explicit Bytes(const std::string& data) : data_(data) {}
    bool Has(std::size_t at, std::size_t count) const {
        // Subtracting after the first test avoids the overflow that at + count could have with a
        // huge offset from the file.
        return at <= data_.size() && count <= data_.size() - at;
    }
    // Every read is bounds-checked: a byte beyond the end reads as 0, so a header cut short
    // gives a size of 0 (refused) rather than a read past the data.
    std::uint32_t U8(std::size_t at) const {
        return at < data_.size() ? static_cast<unsigned char>(data_[at]) : 0;
    }
    std::uint32_t Be16(std::size_t at) const { return U8(at) << 8 | U8(at + 1); }
    std::uint32_t Be32(std::size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
    std::uint32_t Le16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
    std::uint32_t Le32(std::size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
    std::uint32_t U16(std::size_t at, bool big) const { return big ? Be16(at) : Le16(at); }
    std::uint32_t U32(std::size_t at, bool big) const { return big ? Be32(at) : Le32(at); }
    bool Starts(std::size_t at, const char* text, std::size_t count) const {
        return Has(at, count) && data_.compare(at, count, text, count) == 0;
    }

  private:
    const std::string& data_;
};

// Works for any unit, as long as the size and the per-inch values use the same one: 192 pixels at
// 96 dpi give 192 * 72 / 96 = 144 points. If either resolution is missing, both fall back to the
// default, so the proportions of the pixels are kept.
std::optional<ImageInfo> Sized(const char* extension, const char* type, double pixelsWide,
                               double pixelsHigh, double dpiX, double dpiY) {
    if (pixelsWide <= 0 || pixelsHigh <= 0)
        return std::nullopt;
    if (dpiX <= 0 || dpiY <= 0)
        dpiX = dpiY = kDefaultDpi;
    return ImageInfo{extension, type, pixelsWide * 72.0 / dpiX, pixelsHigh * 72.0 / dpiY};
}

std::optional<ImageInfo> Png(const Bytes& b) {
    if (!b.Has(0, 24) || !b.Starts(12, "IHDR", 4))
        return std::nullopt;
    double dpiX = 0, dpiY = 0;
    // Chunks follow the 8-byte signature, each with a length, a type, its data and a checksum: 12
    // bytes besides the data.
    for (std::size_t at = 8; b.Has(at, 12);) {
        const std::uint32_t length = b.Be32(at);
        // Unit 1 means pixels per metre: 3780 / 39.37 is about 96 dpi. With another unit the
        // values give only a pixel shape, and dpi stays 0.
        if (b.Starts(at + 4, "pHYs", 4) && b.Has(at + 8, 9) && b.U8(at + 16) == 1) {
            dpiX = b.Be32(at + 8) / kInchesPerMeter;
            dpiY = b.Be32(at + 12) / kInchesPerMeter;
        }
        // pHYs has to come before the image data, so the walk can end here. An oversized length
        // ends it too, and the size from IHDR still counts.
        if (b.Starts(at + 4, "IDAT", 4) || length > 0x7FFFFFFF)
            break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return Sized("png", "image/png", b.Be32(16), b.Be32(20), dpiX, dpiY);
}

// The first directory of a TIFF structure at base (a TIFF file, or the Exif block of a JPEG):
// pixel size and resolution in dots per inch (0 when not given).
struct TiffDirectory {
    double Width = 0, Height = 0, DpiX = 0, DpiY = 0;
};

std::optional<TiffDirectory> ReadTiffDirectory(const Bytes& b, std::size_t base) {
    if (!b.Starts(base, "MM\0*", 4) && !b.Starts(base, "II*\0", 4))
        return std::nullopt;
    const bool big = b.Starts(base, "MM", 2);
    if (!b.Has(base, 8))
        return std::nullopt;
    // Offsets in the structure count from base, not from the start of the data, which matters for
    // Exif.
    const std::size_t ifd = base + b.U32(base + 4, big);
    if (!b.Has(ifd, 2))
        return std::nullopt;
    TiffDirectory directory;
    double resolutionX = 0, resolutionY = 0, unit = 2;
    const std::uint32_t count = b.U16(ifd, big);
    // Entries are 12 bytes each after the 2-byte count; the bounds test ends the loop when the
    // count promises more than the data holds.
    for (std::uint32_t i = 0; i < count && b.Has(ifd + 2 + i * 12, 12); ++i) {
        const std::size_t entry = ifd + 2 + i * 12;
        const std::uint32_t tag = b.U16(entry, big);
        const std::uint32_t type = b.U16(entry + 2, big);
        // A 16-bit value sits in the first two bytes of the 4-byte field. Read as 32 bits in
        // big-endian order, 640 would become 640 * 65536.
        const double value = type == 3 ? b.U16(entry + 8, big) : b.U32(entry + 8, big);
        // A rational does not fit in the entry, which holds the offset of its numerator and
        // denominator instead. A zero denominator counts as no resolution.
        const auto rational = [&]() {
            const std::size_t at = base + b.U32(entry + 8, big);
            if (!b.Has(at, 8) || b.U32(at + 4, big) == 0)
                return 0.0;
            return static_cast<double>(b.U32(at, big)) / b.U32(at + 4, big);
        };
        if (tag == 256)
            directory.Width = value;
        if (tag == 257)
            directory.Height = value;
        if (tag == 282)
            resolutionX = rational();
        if (tag == 283)
            resolutionY = rational();
        if (tag == 296)
            unit = value;
    }
    // Applied after the loop, because the unit's tag follows the resolutions. Unit 3 is per
    // centimetre, so 100 becomes 254 dpi; unit 2, the default, is per inch; others give 0, meaning
    // no known resolution.
    const double factor = unit == 3 ? 2.54 : unit == 2 ? 1.0 : 0.0;
    directory.DpiX = resolutionX * factor;
    directory.DpiY = resolutionY * factor;
    return directory;
}

std::optional<ImageInfo> Jpeg(const Bytes& b) {
    double dpiX = 0, dpiY = 0;
    // Walks the segments after the two-byte start marker up to the frame header, gathering density
    // on the way, as only the frame holds the pixel size.
    for (std::size_t at = 2; b.Has(at, 4);) {
        if (b.U8(at) != 0xFF)
            return std::nullopt;
        const std::uint32_t marker = b.U8(at + 1);
        // Extra 0xFF bytes may pad a marker, so one byte is skipped at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone: reading a length after them would throw the walk off.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const std::uint32_t length = b.Be16(at + 2);
        // The JFIF density counts; without one, the resolution an Exif block records.
        if (marker == 0xE1 && dpiX == 0 && b.Starts(at + 4, "Exif\0\0", 6)) {
            // The TIFF structure begins after marker and length (4 bytes) and the "Exif" signature
            // (6 bytes).
            if (const auto exif = ReadTiffDirectory(b, at + 10)) {
                dpiX = exif->DpiX;
                dpiY = exif->DpiY;
            }
        }
        if (marker == 0xE0 && b.Starts(at + 4, "JFIF", 5) && b.Has(at + 4, 12)) {
            const std::uint32_t units = b.U8(at + 11);
            // Units 0 give only an aspect ratio; factor 0 then leaves an Exif resolution in place.
            const double factor = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
            if (factor > 0) {
                dpiX = b.Be16(at + 12) * factor;
                dpiY = b.Be16(at + 14) * factor;
            }
        }
        // The range also holds three markers that are no frame headers: C4 (Huffman tables), C8
        // (reserved) and CC (arithmetic coding conditions).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && b.Has(at + 4, 5)) {
            // Height is stored before width, after one byte of sample precision.
            return Sized("jpeg", "image/jpeg", b.Be16(at + 7), b.Be16(at + 5), dpiX, dpiY);
        }
        if (length < 2)
            return std::nullopt;
        // The length counts its own two bytes but not the marker's, hence the added 2; a length
        // below 2 is malformed and was refused above.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageInfo> Gif(const Bytes& b) {
    if (!b.Has(0, 10))
        return std::nullopt;
    return Sized("gif", "image/gif", b.Le16(6), b.Le16(8), 0, 0);
}

std::optional<ImageInfo> Bmp(const Bytes& b) {
    if (!b.Has(0, 26))
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(b.Le32(18));
    const auto height = static_cast<std::int32_t>(b.Le32(22));
    double dpiX = 0, dpiY = 0;
    // Only headers of 40 bytes or more have the resolution fields, in pixels per metre; in a
    // shorter one these offsets would hold other data.
    if (b.Le32(14) >= 40 && b.Has(0, 46)) {
        dpiX = b.Le32(38) / kInchesPerMeter;
        dpiY = b.Le32(42) / kInchesPerMeter;
    }
    // A negative height marks rows stored from the top down. It becomes a double before the sign
    // changes, since the lowest 32-bit value has no positive counterpart.
    return Sized("bmp", "image/bmp", width, height < 0 ? -static_cast<double>(height) : height,
                 dpiX, dpiY);
}

std::optional<ImageInfo> Tiff(const Bytes& b) {
    const auto directory = ReadTiffDirectory(b, 0);
    if (!directory)
        return std::nullopt;
    return Sized("tiff", "image/tiff", directory->Width, directory->Height, directory->DpiX,
                 directory->DpiY);
}

// A placeable metafile: its frame in logical units and the units per inch.
std::optional<ImageInfo> Wmf(const Bytes& b) {
    if (!b.Has(0, 16))
        return std::nullopt;
    const auto coordinate = [&](std::size_t at) {
        return static_cast<double>(static_cast<std::int16_t>(b.Le16(at)));
    };
    const double unitsPerInch = b.Le16(14);
    // Refused here, because Sized would take 0 for a missing resolution and measure logical units
    // at 96 per inch.
    if (unitsPerInch == 0)
        return std::nullopt;
    return Sized("wmf", "image/x-wmf", coordinate(10) - coordinate(6),
                 coordinate(12) - coordinate(8), unitsPerInch, unitsPerInch);
}

// The frame of an enhanced metafile's header is in hundredths of a millimetre.
std::optional<ImageInfo> Emf(const Bytes& b) {
    if (!b.Has(0, 44))
        return std::nullopt;
    const auto coordinate = [&](std::size_t at) {
        return static_cast<double>(static_cast<std::int32_t>(b.Le32(at)));
    };
    constexpr double kHundredthsMmPerInch = 2540.0;
    // The frame's units stand in for pixels: a width of 5080 is two inches, so 5080 * 72 / 2540 =
    // 144 points.
    return Sized("emf", "image/x-emf", coordinate(32) - coordinate(24),
                 coordinate(36) - coordinate(28), kHundredthsMmPerInch, kHundredthsMmPerInch);
}

}  // namespace

std::optional<ImageInfo> ReadImageInfo(const std::string& data) {
    const Bytes b(data);
    if (b.Starts(0, "\x89PNG\r\n\x1A\n", 8))
        return Png(b);
    if (b.Starts(0, "\xFF\xD8", 2))
        return Jpeg(b);
    if (b.Starts(0, "GIF87a", 6) || b.Starts(0, "GIF89a", 6))
        return Gif(b);
    if (b.Starts(0, "BM", 2))
        return Bmp(b);
    if (b.Starts(0, "II*\0", 4) || b.Starts(0, "MM\0*", 4))
        return Tiff(b);
    if (b.Starts(0, "\xD7\xCD\xC6\x9A", 4))
        return Wmf(b);
    // A first record type of 1 is too common a start to identify a file, so the signature at
    // offset 40 must match as well.
    if (b.Has(0, 44) && b.Le32(0) == 1 && b.Starts(40, " EMF", 4))
        return Emf(b);
    return std::nullopt;
}

}  // namespace inkveil::engine

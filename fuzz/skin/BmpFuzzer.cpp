// BMP bytes from a skin folder: header check, decoding and the mask runs.

#include "skin/ImageLoader.h"
#include "skin/MaskRegion.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace halvorn;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)BmpBitDepth(bytes);
    const DecodeResult result = DecodeBmp(bytes);
    if (result.Ok()) {
        if (result.image.isNull() || result.image.format() != kPictureFormat) {
            __builtin_trap(); // success must mean a 24-bit picture
        }
        (void)RegionFromRuns(MaskRuns(result.image, kWhite));
    }
    return 0;
}

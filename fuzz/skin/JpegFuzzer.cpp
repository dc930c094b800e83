// JPEG bytes from a skin folder: decoding at best quality.

#include "skin/ImageLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace halvorn;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DecodeResult result = DecodeJpeg(bytes);
    if (result.Ok() && (result.image.isNull() || result.image.format() != kPictureFormat)) {
        __builtin_trap(); // success must mean a 24-bit picture
    }
    return 0;
}

// The source image decoder's size limit: a PNG or JPEG whose header claims
// more pixels than the importer takes is refused from its header, before
// any pixel memory is reserved, with a message naming the size claimed.
#include "tools/import/SourceImages.h"

#include "ClaimedSizeImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ClaimedSize {
    const char *what;
    std::vector<uint8_t> bytes;
    const char *size; // as the message names it; empty: within the limit
};

std::vector<ClaimedSize> ClaimedSizes()
{
    return {
        {"PNG of 100000 by 100000", claimed_size::Png(100000, 100000), "100000 x 100000"},
        {"PNG one pixel wider than the widest side", claimed_size::Png(16385, 1), "16385 x 1"},
        {"PNG one row over 64 megapixels", claimed_size::Png(8192, 8193), "8192 x 8193"},
        {"JPEG of 60000 by 60000", claimed_size::Jpeg(60000, 60000), "60000 x 60000"},
        {"JPEG one pixel taller than the tallest side", claimed_size::Jpeg(16, 16385), "16 x 16385"},
        {"PNG as wide as the widest side", claimed_size::Png(16384, 1), ""},
        {"JPEG as tall as the tallest side", claimed_size::Jpeg(1, 16384), ""},
    };
}

TEST(SourceImageSize, ImagesClaimingTooManyPixelsAreRefusedFromTheirHeader)
{
    for (const ClaimedSize &image : ClaimedSizes()) {
        ImportImage decoded;
        std::string error;
        EXPECT_FALSE(SourceDecodeImage(image.bytes.data(), image.bytes.size(), decoded, error)) << image.what;
        const bool refusedForSize = error.find("larger than") != std::string::npos;
        if (*image.size != '\0') {
            EXPECT_TRUE(refusedForSize) << image.what << ": " << error;
            EXPECT_NE(error.find(image.size), std::string::npos) << image.what << ": " << error;
            EXPECT_TRUE(decoded.rgb.empty()) << image.what;
        } else {
            // Cut short, so it fails later, as a damaged file.
            EXPECT_FALSE(refusedForSize) << image.what << ": " << error;
        }
    }
}

} // namespace

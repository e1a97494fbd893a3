// The byte image of steps, tracks and patterns. These images are saved in
// the plug-in state and copied whole, so every offset is part of the file
// format: a reordered field or a changed default breaks old sessions.

#include "core/Pattern.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Copies the object's raw bytes, padding included, so T has to be trivially copyable.
template <typename T>
std::vector<std::uint8_t> imageOf(const T& value)
{
    std::vector<std::uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Goes through memcpy because a byte offset promises no alignment. The result is in the machine's
// own byte order, and offset + 4 must not pass the end of the image.
std::int32_t readInt32(const std::vector<std::uint8_t>& image, std::size_t offset)
{
    std::int32_t v = 0;
    std::memcpy(&v, image.data() + offset, sizeof v);
    return v;
}

float readFloat(const std::vector<std::uint8_t>& image, std::size_t offset)
{
    float v = 0.0f;
    std::memcpy(&v, image.data() + offset, sizeof v);
    return v;
}

// The bytes that are not zero are velocity (8) and probability (9), both 100, and rolls (10),
// which is 1.
constexpr std::array<std::uint8_t, 16> kEmptyStepImage = { 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 1, 0, 0, 0, 0, 0 };

} // namespace

TEST(PatternLayout, EmptyStepImage)
{
    const auto image = imageOf(vlk::Step {});
    for (std::size_t i = 0; i < kEmptyStepImage.size(); ++i)
        EXPECT_EQ(image[i], kEmptyStepImage[i]) << "byte " << i;
}

TEST(PatternLayout, StepFieldsLandOnTheirBytes)
{
    vlk::Step s;
    s.noteCount = 3;
    s.notes[0] = 40;
    s.notes[3] = 43;
    s.gate = vlk::kTie;
    s.accent = 1;
    s.slide = 1;
    s.velocity = 77;
    s.probability = 55;
    s.rolls = 4;
    s.lanes = 0x0102;
    s.accents = 0x8004;

    const auto image = imageOf(s);
    struct Case
    {
        std::size_t offset;
        std::uint8_t value;
    };
    // Byte 11 belongs to no field set above and must stay 0. The 16-bit masks are expected low
    // byte first: lanes 0x0102 gives 0x02 at 12 and 0x01 at 13.
    const Case cases[] = {
        { 0, 3 },  { 1, 40 }, { 4, 43 }, { 5, 2 },     { 6, 1 },     { 7, 1 },     { 8, 77 },
        { 9, 55 }, { 10, 4 }, { 11, 0 }, { 12, 0x02 }, { 13, 0x01 }, { 14, 0x04 }, { 15, 0x80 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(image[c.offset], c.value) << "byte " << c.offset;
}

TEST(PatternLayout, FreshPatternImage)
{
    const vlk::Pattern pattern;
    const auto image = imageOf(pattern);
    // Four tracks of 4 + 64 * 16 = 1028 bytes make 4112, and 16 bytes of pattern-wide values
    // follow. This is an ASSERT because the fixed offsets below would read past a shorter image.
    ASSERT_EQ(image.size(), 4128u);

    for (int t = 0; t < vlk::kNumTracks; ++t)
    {
        const std::size_t track = static_cast<std::size_t>(t) * 1028u;
        EXPECT_EQ(readInt32(image, track), 16) << "track " << t << " length";
        for (int k = 0; k < vlk::kMaxSteps; ++k)
        {
            const std::size_t step = track + 4u + 16u * static_cast<std::size_t>(k);
            ASSERT_EQ(std::memcmp(image.data() + step, kEmptyStepImage.data(), 16), 0)
                << "track " << t << " step " << k << " is not the empty step";
        }
    }
    // The pattern-wide values start right after the last track, at 4 * 1028 = 4112: two integers,
    // then the tempo and the swing as floats.
    EXPECT_EQ(readInt32(image, 4112), 9);
    EXPECT_EQ(readInt32(image, 4116), 1);
    EXPECT_EQ(readFloat(image, 4120), 128.0f);
    EXPECT_EQ(readFloat(image, 4124), 0.0f);
}

TEST(PatternLayout, StepOffsetsInsideThePattern)
{
    vlk::Pattern pattern;
    pattern.tracks[2].length = 32;
    pattern.tracks[2].steps[5].velocity = 9;
    pattern.tracks[3].steps[63].lanes = 0xBEEF;
    pattern.bpm = 174.5f;
    pattern.swing = 0.25f;

    const auto image = imageOf(pattern);
    EXPECT_EQ(readInt32(image, 2 * 1028), 32);
    EXPECT_EQ(image[2 * 1028 + 4 + 16 * 5 + 8], 9);
    // The last step of the last track: 3084 + 4 + 1008 + 12 = 4108, so its accents end at 4111,
    // just before the pattern-wide values.
    EXPECT_EQ(image[3 * 1028 + 4 + 16 * 63 + 12], 0xEF);
    EXPECT_EQ(image[3 * 1028 + 4 + 16 * 63 + 13], 0xBE);
    EXPECT_EQ(readFloat(image, 4120), 174.5f);
    EXPECT_EQ(readFloat(image, 4124), 0.25f);
}

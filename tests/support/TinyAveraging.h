#pragma once
// The two recordings of the drawing tests for saturated values: a plain
// one (averaging 1, a value of 3000 that stays inside the picture's rows)
// and one whose tiny averaging (1e-30, which the loader takes) makes a value
// of 10 about 1e31 on the screen, beyond int32. A drawing that takes the
// second on the side of its sign, as it takes the first, converts with
// saturation; one that wraps draws it on the other side.
namespace testenv {

struct TinyAveragingCase {
    const char* what;
    float averaging;
    int value;
};

inline constexpr TinyAveragingCase kTinyAveragingCases[] = {
    {"averaging 1", 1.0f, 3000},
    {"averaging 1e-30", 1e-30f, 10},
};

}  // namespace testenv

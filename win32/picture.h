// The reward picture: the JPEG held in the exe's resources, decoded once by WIC.
#pragma once

#include <windows.h>

namespace kuzmerka::win32 {

class Picture {
public:
    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    // Needs COM on this thread. False when the resource or the decoder is missing.
    bool load(HINSTANCE instance, int resourceId);

    int width() const { return width_; }
    int height() const { return height_; }

    // Draws the picture scaled to `size` at `at`, cut at `shownWidth` pixels from its left.
    void draw(HDC dc, POINT at, SIZE size, int shownWidth) const;

private:
    HBITMAP bitmap_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

} // namespace kuzmerka::win32

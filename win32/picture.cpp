/*
 * Decodes an image from the exe's resources into a 32-bit bitmap in memory and paints from that,
 * so WIC and COM take part only in loading. The bitmap and its size are stored together, after
 * every decoding step has succeeded; until then drawing does nothing. The object owns the bitmap
 * and frees it when destroyed.
 */
#include "picture.h"

#include "latecom.h"

#include <wincodec.h>

#include <algorithm>

namespace kuzmerka::win32 {

namespace {

// Holds one COM reference and releases it at the end of the scope, so an early return gives back
// whatever was obtained by then. put() hands out the slot without releasing what it holds, so it
// is meant for a pointer that is still empty.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr()
    {
        if (pointer_ != nullptr)
            pointer_->Release();
    }
    Interface** put() { return &pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface* get() const { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

} // namespace

Picture::~Picture()
{
    if (bitmap_ != nullptr)
        DeleteObject(bitmap_);
}

bool Picture::load(HINSTANCE instance, int resourceId)
{
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    auto* bytes = static_cast<BYTE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (bytes == nullptr)
        return false;
    const DWORD size = SizeofResource(instance, resource);

    // Released in reverse order, the converter first. The stream reads the resource's memory in
    // place, which stays valid while the module is loaded.
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The chain stops at the first failure, so no step uses a pointer that an earlier one did not
    // fill.
    if (FAILED(late::coCreateInstance(CLSID_WICImagingFactory, IID_IWICImagingFactory,
            reinterpret_cast<void**>(factory.put())))
        || FAILED(factory->CreateStream(stream.put()))
        || FAILED(stream->InitializeFromMemory(bytes, size))
        || FAILED(factory->CreateDecoderFromStream(
            stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()))
        || FAILED(decoder->GetFrame(0, frame.put()))
        || FAILED(factory->CreateFormatConverter(converter.put()))
        || FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR,
            WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)))
        return false;

    UINT width = 0;
    UINT height = 0;
    converter->GetSize(&width, &height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height); // top-down, as WIC writes rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr)
        return false;
    // Four bytes a pixel keep each row on the 4-byte boundary a DIB needs, without padding: 101
    // pixels take 404 bytes.
    const UINT stride = width * 4;
    if (FAILED(
            converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
        DeleteObject(bitmap);
        return false;
    }
    bitmap_ = bitmap;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return true;
}

void Picture::draw(HDC dc, POINT at, SIZE size, int shownWidth) const
{
    if (bitmap_ == nullptr || shownWidth <= 0)
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap_);
    // A picture 400 pixels wide, drawn at width 200 with 50 shown, takes 50 * 400 / 200 = 100
    // source pixels below.
    const int shown = std::min<int>(shownWidth, size.cx);
    if (size.cx == width_ && size.cy == height_) {
        BitBlt(dc, at.x, at.y, shown, size.cy, source, 0, 0, SRCCOPY);
    } else {
        // Scaled as a whole and then cut, so that the cut edge moves, not the picture.
        const int sourceWidth = MulDiv(shown, width_, size.cx);
        SetStretchBltMode(dc, HALFTONE);
        // HALFTONE requires the brush origin to be set again after the mode is chosen.
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, at.x, at.y, shown, size.cy, source, 0, 0, sourceWidth, height_, SRCCOPY);
    }
    // A bitmap still selected into a DC cannot be deleted, so it is taken out first.
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace kuzmerka::win32

// Screenshots: what a window draws, rendered off the screen.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image_Surface.H>

#include <chrono>

#include "platform/bitmap.h"
#include "platform/fltk_form_peer.h"
#include "platform/fltk_toolkit.h"
#include "platform/form.h"
#include "platform/platform_error.h"

namespace tarnwick {

bool FltkToolkit::screenshot(TForm& form, const std::string& fileName) {
    auto found = peers.find(&form);
    if (found == peers.end() || !form.visible()) return false;
    Fl_Double_Window& window = *found->second->window;
    settle();
    // A window just shown may wait for its window manager: at most 2 s
    // until it is mapped and has drawn itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((!window.visible() || window.damage()) && std::chrono::steady_clock::now() < until) Fl::wait(0.05);
    if (!window.visible()) return false;
    // The window's own widgets drawn off screen: what covers the window on
    // the screen does not matter.
    const int w = window.w(), h = window.h();
    Fl_RGB_Image* image = nullptr;
    {
        Fl_Image_Surface surface(w, h);
        surface.set_current();
        surface.draw(&window);
        image = surface.image();
        Fl_Display_Device::display_device()->set_current();
    }
    if (!image) return false;
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image->data()[0]);
    const int depth = image->d(), line = image->ld() ? image->ld() : w * depth;
    TBitmap shot(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * depth;
            shot.setPixel(x, y, depth >= 3 ? rgb(p[0], p[1], p[2]) : rgb(p[0], p[0], p[0]));
        }
    delete image;
    try {
        shot.saveToFile(fileName);
    } catch (const PlatformError&) {
        return false;
    }
    return true;
}

}  // namespace tarnwick

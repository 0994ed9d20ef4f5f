#include "DisplayPicture.h"

// The effect's own colour maths run here on the host, over the image's rows:
// this unit takes the CPU back end's device types in every build (the kernel
// headers are written for both).
#undef TESSALINE_GPU_BACKEND_CUDA
#include <modules/colorManagement/CameraEncodings.h>

namespace render {

ofxhost::ImageBuffer displayPicture(const ofxhost::ImageBuffer& image, int encoding) {
    ofxhost::ImageBuffer shown = image;
    PAVO::withEncoding(encoding, [&]<int Encoding>() {
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                float* p = shown.pixel(x, y);
                const float4 working = PAVO::cameraToWorking<Encoding, false>(make_float4(p[0], p[1], p[2], p[3]));
                const float4 display = PAVO::workingToCamera<PAVO::kSrgb>(working);
                p[0] = display.x, p[1] = display.y, p[2] = display.z;
            }
    });
    return shown;
}

} // namespace render

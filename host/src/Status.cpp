#include "ofxhost/Status.h"

#include <ofx/ofxStatusName.h>

namespace ofxhost {

std::string statusName(OfxStatus status) {
    // Codes the table does not know come out as "status" followed by the number.
    const char* name = ofxStatusName(status);
    return name ? name : "status " + std::to_string(status);
}

} // namespace ofxhost

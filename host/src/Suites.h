#pragma once

#include <ofx/ofxFilmLight.h>
#include <ofx/ofxImageEffect.h>
#include <ofx/ofxMemory.h>
#include <ofx/ofxMessage.h>
#include <ofx/ofxMultiThread.h>
#include <ofx/ofxParam.h>
#include <ofx/ofxProperty.h>
#include <ofx/ofxTessalineDialogs.h>

namespace ofxhost::detail {

// The function tables the host hands out through fetchSuite, one per suite.
const OfxPropertySuiteV1* propertySuite();
const OfxParameterSuiteV1* parameterSuite();
const OfxImageEffectSuiteV1* imageEffectSuite();
const OfxMemorySuiteV1* memorySuite();
const OfxMultiThreadSuiteV1* multiThreadSuite();
const OfxMessageSuiteV1* messageSuite();
const OfxFilmLightSuiteV1* filmLightSuite();
const TessalineHostDialogsSuiteV1* dialogsSuite();

} // namespace ofxhost::detail

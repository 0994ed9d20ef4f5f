#pragma once
/* Extensions offered by FilmLight hosts: a process suite, GPU memory grants and
 * requirements, and main-thread push buttons. Only the slots this plug-in uses
 * have a fixed meaning; the others are kept so the table keeps its layout. */

#include "ofxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxFilmLightSuite "OfxFilmLightSuite"
#define kFilmLightThisProcessRole "FilmLightThisProcessRole"

#define kFilmLightActionSetAllocatedVRAM "uk.ltd.filmlight.ActionSetAllocatedVRAM"
#define kFilmLightActionGetVRAMRequirements "uk.ltd.filmlight.GetVRAMRequirements"
#define kFilmLightPropGetVRAMRequirementsSupported "uk.ltd.filmlight.GetVRAMRequirementsSupported"
#define kFilmLightPropAllocatedVRAM "uk.ltd.filmlight.AllocatedVRAM"
#define kFilmLightPropCUDADevice "uk.ltd.filmlight.CUDADevice"
#define kFilmLightPropMetalDevice "uk.ltd.filmlight.MetalDevice"
#define kFilmLightPropVRAMRequired "uk.ltd.filmlight.VRAMRequired"
#define kFilmLightParamPropMainThreadAction "uk.ltd.filmlight:OfxParamPropMainThreadAction"

typedef struct OfxFilmLightSuiteV1 {
    /* Fills a property set that describes the host process. */
    OfxStatus (*getProcessProperties)(OfxPropertySetHandle* processProperties);
    void (*reserved1)(void);
    void (*reserved2)(void);
    /* Releases the property set obtained from getProcessProperties. */
    OfxStatus (*releaseProcessProperties)(OfxPropertySetHandle* processProperties);
} OfxFilmLightSuiteV1;

#ifdef __cplusplus
}
#endif

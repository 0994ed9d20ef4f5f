#include "framework/IBaseFactory.h"

namespace PAVO {

namespace {
IBaseFactory* recordedFactory = nullptr;
} // namespace

IBaseFactory* baseFactory() { return recordedFactory; }
void setBaseFactory(IBaseFactory* factory) { recordedFactory = factory; }

} // namespace PAVO

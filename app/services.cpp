#include "app/icoverservice.h"
#include "app/ilaunchservice.h"
#include "app/imetadataservice.h"

// The interfaces' constructors and destructors live here, so that their
// type information and vtables are exported once from this library.
namespace vesmira {

ILaunchService::ILaunchService() = default;
ILaunchService::~ILaunchService() = default;
ICoverService::ICoverService() = default;
ICoverService::~ICoverService() = default;
IMetadataService::IMetadataService() = default;
IMetadataService::~IMetadataService() = default;

} // namespace vesmira

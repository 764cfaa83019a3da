// The web backend's one record.
#include "platform/web/backend.h"

namespace web_backend {

WebBackendState& backend = *new WebBackendState{};

} // namespace web_backend

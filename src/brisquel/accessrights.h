// The access rights that the editor offers.
#pragma once

#include <span>

#include "brisquel/objectkind.h"
#include "classlib/securityinfo.h"

// By KindId: the kind's own rights, then the standard ones.
extern const std::span<const SI_ACCESS> g_AccessRights[KIND_COUNT];

// One row for each bit of an access mask.
extern const SI_ACCESS g_BinaryAccess[32];

#pragma once

#include "platform/core/Component.h"

/// Marks an object that is destroyed when the character comes down on it.
class TramplingObject final : public miro::Component {};

#pragma once
// Everything a component library or host needs from nexa.
#include "nexa/atomic.h"
#include "nexa/bio.h"
#include "nexa/callback.h"
#include "nexa/memory.h"
#include "nexa/rstring.h"

#ifdef __cplusplus
#include "nexa/bio_base.h"
#include "nexa/callback_holder.h"
#include "nexa/no_throw.h"
#include "nexa/object_holder.h"
#include "nexa/ref.h"
#include "nexa/type_binding.h"
#include "nexa/type_tables.h"
#include "nexa/types/event.h"
#include "nexa/types/mutex.h"
#include "nexa/types/sequence.h"
#include "nexa/types/strand.h"
#include "nexa/types/timer.h"
#include "nexa/types/times.h"
#include "nexa/types/vector.h"
#endif

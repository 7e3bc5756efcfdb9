// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The book file in memory, whole: its bytes (book_bytes.h), the staging tree that reading builds
// (book_staging.h) and the walk that writing makes (book_walk.h). A caller that needs one part
// includes that header alone.

#include "library/tree/book_bytes.h"
#include "library/tree/book_staging.h"
#include "library/tree/book_walk.h"

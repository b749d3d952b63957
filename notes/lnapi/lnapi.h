#pragma once
// The Notes store layer in one include: session, database, folders, documents, values,
// and the read interface.

#include "notes/lnapi/ln_attachment.h"
#include "notes/lnapi/ln_database.h"
#include "notes/lnapi/ln_datetime.h"
#include "notes/lnapi/ln_item.h"
#include "notes/lnapi/ln_note.h"
#include "notes/lnapi/ln_session.h"
#include "notes/lnapi/ln_status.h"
#include "notes/lnapi/ln_string.h"
#include "notes/lnapi/ln_text.h"
#include "notes/lnapi/ln_view_folder.h"
#include "notes/lnapi/notes_store_reader.h"

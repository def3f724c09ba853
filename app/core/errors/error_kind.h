#pragma once

#include <QString>

#include <exception>

// The kind of a caught error, never its message (which may hold a member's data): the transport failure's kind
// word, the database result code, or the error's type.
QString errorKind(std::exception_ptr error);

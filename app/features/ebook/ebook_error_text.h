#pragma once

#include <QString>

#include <exception>

// Any failure of an ebook call as a text for the member, in the current language.
QString ebookErrorText(std::exception_ptr error);

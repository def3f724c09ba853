#pragma once

#include <span>

// One letter of the pinyin-initial table and its characters, in GB 2312 code order.
struct PinyinInitialRow {
    char letter;
    const char16_t* characters;
};

// The 3,741 level-1 characters of GB 2312 by the capital letter their pinyin reading begins with (no I, U, V).
std::span<const PinyinInitialRow> pinyinInitialRows();

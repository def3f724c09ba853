#pragma once

#include <QString>

// Stand-in for the app's text table until it lands; removed then.
namespace ShellTextsStub {
inline bool english = false;
inline QString pick(const char* en, const char* zh) { return QString::fromUtf8(english ? en : zh); }
inline QString tabCenter() { return pick("Vezuzi Dedoz", "zar"); }
inline QString tabContacts() { return pick("Comm", "通信"); }
inline QString tabAbo() { return pick("ABO", "个人管理"); }
inline QString tabStory() { return pick("My Story", "塔芬故事"); }
inline QString tabMine() { return pick("Other", "其它"); }
} // namespace ShellTextsStub

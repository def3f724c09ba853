/*
 * Lets QML build texts that carry a value, such as an error detail or a count. Each invokable
 * method passes its arguments, in the same order, to the AppStrings function of the same name and
 * returns the QString it gives, so wording and language choice stay in AppStrings. The class holds
 * no state and declares no signal that a binding could watch for a language change. QML looks the
 * methods up by name at run time, so a rename here must also be made in the QML that calls it; the
 * C++ compiler does not catch a leftover.
 */
#pragma once

#include "core/l10n/app_strings.h"

#include <QObject>

// The texts that take arguments, callable from QML; AppStringsQml hands them out as function properties.
class AppStringsCalls : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QString saveFail(const QString& error) const { return AppStrings::saveFail(error); }
    Q_INVOKABLE QString getFail(const QString& detail) const { return AppStrings::getFail(detail); }
    Q_INVOKABLE QString jsonPostFail(const QString& detail) const { return AppStrings::jsonPostFail(detail); }
    Q_INVOKABLE QString networkFail(const QString& detail) const { return AppStrings::networkFail(detail); }
    Q_INVOKABLE QString loginFailWith(const QString& result) const { return AppStrings::loginFailWith(result); }
    Q_INVOKABLE QString networkException(const QString& error) const { return AppStrings::networkException(error); }
    Q_INVOKABLE QString imageUploadFail(const QString& detail) const { return AppStrings::imageUploadFail(detail); }
    Q_INVOKABLE QString uploadNetworkFail(const QString& detail) const { return AppStrings::uploadNetworkFail(detail); }
    Q_INVOKABLE QString imageSendFail(const QString& error) const { return AppStrings::imageSendFail(error); }
    Q_INVOKABLE QString sendFail(const QString& error) const { return AppStrings::sendFail(error); }
    // The duration arrives as finished text, because no unit is added further down: "12s" gives
    // "Voice 12s" in English.
    Q_INVOKABLE QString voiceTime(const QString& duration) const { return AppStrings::voiceTime(duration); }
    Q_INVOKABLE QString groupAvatarUploadFail(const QString& detail) const
    {
        return AppStrings::groupAvatarUploadFail(detail);
    }
    // Takes a string, so rounding and digit grouping are settled before the call; "120" becomes
    // "Score 120" in English.
    Q_INVOKABLE QString scoreLabel(const QString& score) const { return AppStrings::scoreLabel(score); }
    Q_INVOKABLE QString uploadFailWith(const QString& error) const { return AppStrings::uploadFailWith(error); }
    Q_INVOKABLE QString avatarUploadFail(const QString& detail) const { return AppStrings::avatarUploadFail(detail); }
    Q_INVOKABLE QString deleteFail(const QString& error) const { return AppStrings::deleteFail(error); }
    Q_INVOKABLE QString storyOf(const QString& name) const { return AppStrings::storyOf(name); }
    Q_INVOKABLE QString addPlate(const QString& plate) const { return AppStrings::addPlate(plate); }
    Q_INVOKABLE QString creatorColon(const QString& who) const { return AppStrings::creatorColon(who); }
    // Both parameters are strings, so swapping who and when still compiles and runs, and just
    // yields a wrong sentence.
    Q_INVOKABLE QString deleteBy(const QString& who, const QString& when) const
    {
        return AppStrings::deleteBy(who, when);
    }
    // Keeps the who, when order of deleteBy() and updateBy(), so the three can be called alike.
    Q_INVOKABLE QString doneBy(const QString& who, const QString& when) const { return AppStrings::doneBy(who, when); }
    Q_INVOKABLE QString lastEditorColon(const QString& who) const { return AppStrings::lastEditorColon(who); }
    Q_INVOKABLE QString openWith(const QString& who) const { return AppStrings::openWith(who); }
    Q_INVOKABLE QString stateColon(const QString& state) const { return AppStrings::stateColon(state); }
    Q_INVOKABLE QString updateBy(const QString& who, const QString& when) const
    {
        return AppStrings::updateBy(who, when);
    }
    Q_INVOKABLE QString categoryLoadFailWith(const QString& error) const
    {
        return AppStrings::categoryLoadFailWith(error);
    }
    Q_INVOKABLE QString pickVideoFailWith(const QString& error) const { return AppStrings::pickVideoFailWith(error); }
    Q_INVOKABLE QString publishFailWith(const QString& error) const { return AppStrings::publishFailWith(error); }
    Q_INVOKABLE QString workUploadFail(const QString& detail) const { return AppStrings::workUploadFail(detail); }
    // The number goes through as an int and is turned into digits in AppStrings: 3 gives
    // "Bookmarks (3)" in English.
    Q_INVOKABLE QString ebookBookmarksCount(int count) const { return AppStrings::ebookBookmarksCount(count); }
    Q_INVOKABLE QString ebookNotesCount(int count) const { return AppStrings::ebookNotesCount(count); }
    // Pass the bare keyword; the text in AppStrings puts the quotation marks round it.
    Q_INVOKABLE QString ebookSearchNotFound(const QString& keyword) const
    {
        return AppStrings::ebookSearchNotFound(keyword);
    }
    Q_INVOKABLE QString ebookSearchResultCount(int count) const { return AppStrings::ebookSearchResultCount(count); }
    // Expects the numeric status and not a message: 503 gives "Server error: 503" in English.
    Q_INVOKABLE QString ebookServerErrorCode(int status) const { return AppStrings::ebookServerErrorCode(status); }
    Q_INVOKABLE QString ebookTocLoadFailed(const QString& error) const { return AppStrings::ebookTocLoadFailed(error); }
    Q_INVOKABLE QString changeFailWith(const QString& error) const { return AppStrings::changeFailWith(error); }
    Q_INVOKABLE QString clearCacheMsgSize(const QString& size) const { return AppStrings::clearCacheMsgSize(size); }
    // The order is from, then to. The types are equal, so a swap would go unnoticed until someone
    // reads the question.
    Q_INVOKABLE QString switchCountryConfirm(const QString& from, const QString& to) const
    {
        return AppStrings::switchCountryConfirm(from, to);
    }
    Q_INVOKABLE QString versionLabel(const QString& version) const { return AppStrings::versionLabel(version); }
};

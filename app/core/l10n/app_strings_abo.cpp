// ABO plates.
#include "core/l10n/app_strings.h"

// Picks the text by asking en() at the time of the call, as the methods below do, so a string
// fetched earlier does not change when the language preference does. "Cross Out" stays in English
// inside the Chinese text.
QString AppStrings::aboAllDone()
{
    return en() ? QStringLiteral("Selected items are already Crossed Out") : QStringLiteral("所选项目已 Cross Out");
}

QString AppStrings::aboCalcHappy() { return en() ? QStringLiteral("Calc Happiness") : QStringLiteral("计算开心指数"); }

QString AppStrings::aboCaseSensitive()
{
    return en() ? QStringLiteral("Letters are case-sensitive") : QStringLiteral("字母区分大小写");
}

QString AppStrings::aboDeleteConfirmMsg()
{
    return en() ? QStringLiteral("Are you sure to delete the selected items?")
                : QStringLiteral("确定要删除当前选择的项目吗");
}

QString AppStrings::aboDeleteDirect() { return en() ? QStringLiteral("Delete") : QStringLiteral("直接删除"); }

// Congratulates the user on crossing an item out, whereas aboAllDone reports items that were
// crossed out before.
QString AppStrings::aboFinishConfirmMsg()
{
    return en() ? QStringLiteral("Congratulations, you have \"Crossed Out\" the selected item")
                : QStringLiteral("恭喜您Cross Out了所选的项目");
}

QString AppStrings::aboNoSelection()
{
    return en() ? QStringLiteral("No item selected") : QStringLiteral("没有选择项目");
}

QString AppStrings::aboSearchTitle()
{
    return en() ? QStringLiteral("Input search content") : QStringLiteral("输入搜索内容");
}

// Joins a fixed verb and the caller's word: "Six Plates" gives "Add Six Plates" in English.
// Chinese needs no space between them. plate is inserted as it stands, so it has to be in the
// current language already; an empty one leaves "Add " with its trailing space.
QString AppStrings::addPlate(const QString& plate)
{
    if (en())
        return QStringLiteral("Add ") + plate;
    return QStringLiteral("新增") + plate;
}

QString AppStrings::happyNext() { return en() ? QStringLiteral("Next") : QStringLiteral("下一步"); }

QString AppStrings::happyScoreBtnText() { return en() ? QStringLiteral("Start Test") : QStringLiteral("开始测试"); }

// The letters A to F belong to the texts and number the six questions: A person, B family, C
// friend, D money, E help, F hobby. The methods stand in alphabetical order instead, so a change
// of question order means editing the letter in both languages.
QString AppStrings::happyScoreFamily()
{
    return en() ? QStringLiteral("B Is your family happy?") : QStringLiteral("B 您家庭开不开心？");
}

QString AppStrings::happyScoreFriend()
{
    return en() ? QStringLiteral("C Are you with excellent people?") : QStringLiteral("C 您是不是和优秀的人在一起？");
}

QString AppStrings::happyScoreHelp()
{
    return en() ? QStringLiteral("E How much do you give to society?") : QStringLiteral("E 您为社会付出多少？");
}

QString AppStrings::happyScoreHobby()
{
    return en() ? QStringLiteral("F Do you enjoy your hobbies?") : QStringLiteral("F 您有没有时间去享受你的爱好？");
}

QString AppStrings::happyScoreMoney()
{
    return en() ? QStringLiteral("D Are you satisfied with your finances?")
                : QStringLiteral("D 您对自己的经济满意吗？");
}

QString AppStrings::happyScorePerson()
{
    return en() ? QStringLiteral("A Did you do your best?") : QStringLiteral("A 您觉得自己有没有做到最好？");
}

QString AppStrings::happyScoreTitle()
{
    return en() ? QStringLiteral("Score Today") : QStringLiteral("为今天六板块评分");
}

// The Base texts ask how important a part of life is, while the lettered happyScore questions ask
// how well it is going.
QString AppStrings::happySixFamilyBase()
{
    return en() ? QStringLiteral("How important is family?") : QStringLiteral("齐家多重要？");
}

QString AppStrings::happySixFriendBase()
{
    return en() ? QStringLiteral("How important are friends?") : QStringLiteral("爱友多重要？");
}

QString AppStrings::happySixHelpBase()
{
    return en() ? QStringLiteral("How important is social help?") : QStringLiteral("社会帮助多重要？");
}

QString AppStrings::happySixHobbyBase()
{
    return en() ? QStringLiteral("How important are hobbies?") : QStringLiteral("爱好多重要？");
}

QString AppStrings::happySixMoneyBase()
{
    return en() ? QStringLiteral("How important is money?") : QStringLiteral("金钱多重要？");
}

QString AppStrings::happySixPersonBase()
{
    return en() ? QStringLiteral("How important is self-cultivation?") : QStringLiteral("修身多重要？");
}

QString AppStrings::happySixPlate() { return en() ? QStringLiteral("Six Plates") : QStringLiteral("六大板块"); }

// Both texts end in a colon, full-width in Chinese, so a caller need not add one.
QString AppStrings::happySixPlateTitle()
{
    return en() ? QStringLiteral("Proportion of the six plates:") : QStringLiteral("以下“六大板块”占的比例：");
}

QString AppStrings::happySixTotal() { return en() ? QStringLiteral("Total") : QStringLiteral("合计"); }

// States the rule that the six shares add up to 100%; happyToastPlateTotal is the wording for a
// total that breaks it.
QString AppStrings::happySixTotalTxt()
{
    return en() ? QStringLiteral("Six modules total 100%") : QStringLiteral("六大模块合计为100%");
}

QString AppStrings::happyTestSaving() { return en() ? QStringLiteral("Saving...") : QStringLiteral("正在保存..."); }

// The satisfaction messages speak of 0 and the Base messages of an empty value, so the two kinds
// are not interchangeable. These methods return the wording; the check itself is the caller's.
QString AppStrings::happyToastFamily()
{
    return en() ? QStringLiteral("Family satisfaction cannot be 0") : QStringLiteral("对亲情的满意度不能为0");
}

QString AppStrings::happyToastFamilyBase()
{
    return en() ? QStringLiteral("Family importance cannot be empty") : QStringLiteral("齐家重要性不能为空");
}

QString AppStrings::happyToastFriend()
{
    return en() ? QStringLiteral("Friend satisfaction cannot be 0") : QStringLiteral("对友情的满意度不能为0");
}

QString AppStrings::happyToastFriendBase()
{
    return en() ? QStringLiteral("Friendship importance cannot be empty") : QStringLiteral("爱情重要性不能为空");
}

QString AppStrings::happyToastHelp()
{
    return en() ? QStringLiteral("Social help satisfaction cannot be 0") : QStringLiteral("对社会帮助的满意度不能为0");
}

QString AppStrings::happyToastHelpBase()
{
    return en() ? QStringLiteral("Social help importance cannot be empty") : QStringLiteral("社会帮助重要性不能为空");
}

QString AppStrings::happyToastHobby()
{
    return en() ? QStringLiteral("Hobby satisfaction cannot be 0") : QStringLiteral("对爱好的满意度不能为0");
}

QString AppStrings::happyToastHobbyBase()
{
    return en() ? QStringLiteral("Hobby importance cannot be empty") : QStringLiteral("爱好重要性不能为空");
}

QString AppStrings::happyToastMoney()
{
    return en() ? QStringLiteral("Finance satisfaction cannot be 0") : QStringLiteral("对财富的满意度不能为0");
}

QString AppStrings::happyToastMoneyBase()
{
    return en() ? QStringLiteral("Money importance cannot be empty") : QStringLiteral("金钱重要性不能为空");
}

// The English text names no subject, unlike its five siblings; the Chinese one says it is
// satisfaction with oneself.
QString AppStrings::happyToastPerson()
{
    return en() ? QStringLiteral("Satisfaction cannot be 0") : QStringLiteral("对自己的满意度不能为0");
}

QString AppStrings::happyToastPersonBase()
{
    return en() ? QStringLiteral("Self-cultivation cannot be empty") : QStringLiteral("修身的重要性不能为空");
}

QString AppStrings::happyToastPlateTotal()
{
    return en() ? QStringLiteral("Six plates must total 100%") : QStringLiteral("六板块的比例和为100%");
}

// Unlike the six happyScore questions, this one and happyYyxlMeaning carry no letter.
QString AppStrings::happyYyxlEfficiency()
{
    return en() ? QStringLiteral("Are you efficient at work?") : QStringLiteral("您做事有没有效率？");
}

QString AppStrings::happyYyxlMeaning()
{
    return en() ? QStringLiteral("Does your life have meaning?") : QStringLiteral("您做人有没有意义？");
}

QString AppStrings::happyYyxlTitle()
{
    return en() ? QStringLiteral("Meaning & Efficiency") : QStringLiteral("意义和效率指数");
}

// The Chinese text places the + button at the top right, so it depends on the page layout; the
// English one just names the button. noContent is the wording without this hint.
QString AppStrings::noContentAdd()
{
    return en() ? QStringLiteral("No content, tap + to add") : QStringLiteral("暂无内容，点击右上角 + 新增");
}

QString AppStrings::noContent() { return en() ? QStringLiteral("No content") : QStringLiteral("暂无内容"); }

// Tells the user that the server turned a change down; it carries no reason.
QString AppStrings::serverRefused()
{
    return en() ? QStringLiteral("The server did not accept the change") : QStringLiteral("服务器未接受此次修改");
}

/*
 * Defines which emoji names exist and how their tokens are found in text. The patterns test only
 * the shape of a token; whether its name is known is a separate lookup, which buildExpressionSpans
 * makes for each match. The name table, the lookup set and the patterns are built on first use and
 * then shared by reference.
 */
#include "features/chat/expression_util.h"

#include <QSet>

namespace {

// Two runs of lower-case letters or digits joined by one underscore. unclosedExpressionPattern
// spells the same shape out itself, so a change here has to be repeated there.
constexpr auto kName = "[a-z0-9]+_[a-z0-9]+";

} // namespace

const QList<QStringList>& Expressions::lists()
{
    // A name must fit kName, or its token is never matched. The names are also what message text
    // contains, so after renaming one, tokens with the old name show as plain text.
    static const QList<QStringList> all = {
        {"aa_keai",   "ab_haha",    "ac_xixi",        "ad_xiaoku",      "ae_sikao",  "af_numa",
         "ag_xu",     "ah_guzhang", "ai_zuohengheng", "aj_youhengheng", "ak_qinqin", "al_yiwen",
         "am_baibai", "an_hehe",    "ao_yinxian",     "ap_haixiu",      "aq_jiyan",  "ar_dalian",
         "as_nu",     "at_lei",     "ba_bishi",       "bb_chanzui",     "bc_chijing"},
        {"bd_dahaqi",   "be_beishang",  "bf_bizui",     "bg_ding",    "bh_ganmao",    "bi_han",
         "bj_aini",     "bk_heixian",   "bl_heng",      "bm_huaxin",  "bn_kelian",    "bo_ku",
         "bp_kun",      "bq_landelini", "br_qian",      "bs_shayan",  "bt_shengbing", "ca_shiwang",
         "cb_shuijiao", "cc_zhuakuang", "cd_taikaixin", "ce_touxiao", "cf_tu"},
        {"cg_wabishi", "ch_weiqu",    "ci_yun",      "cj_shuai",   "ck_doge",   "cl_miao",    "cm_xiongmao", "cn_tuzi",
         "co_zhutou",  "cp_shenshou", "cq_nanhaier", "cr_nvhaier", "cs_feizao", "ct_aoteman", "da_geili",    "db_jiong",
         "dc_meng",    "dd_shenma",   "de_weiwu",    "df_xi",      "dg_zhi",    "dh_buyao",   "di_good"},
        {"dj_haha",     "dk_lai",   "dl_ok",      "dm_ruo",    "dn_woshou",      "do_ye",      "dp_zan",    "ep_pray",
         "dr_shangxin", "ds_xin",   "dt_dangao",  "ea_feiji",  "eb_ganbei",      "ec_huatong", "ed_lazhu",  "ee_liwu",
         "ef_lvsidai",  "eg_weibo", "eh_weiguan", "ei_yinyue", "ej_zhaoxiangji", "ek_zhong",   "el_weifeng"},
    };
    return all;
}

bool Expressions::isName(const QString& name)
{
    // Collected once from the pages, so a lookup is one hash probe instead of a scan. Case
    // matters.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const QStringList& list : lists())
            for (const QString& n : list)
                set.insert(n);
        return set;
    }();
    return names.contains(name);
}

QString Expressions::assetOf(const QString& name)
{
    // Builds a path for whatever name it gets; buildExpressionSpans asks isName first.
    return QStringLiteral("assets/expressions/") + name + QStringLiteral(".png");
}

const QRegularExpression& expressionPattern()
{
    static const QRegularExpression re(QStringLiteral("\\[EXP/%1\\]").arg(QLatin1String(kName)));
    return re;
}

const QRegularExpression& brokenHeadExpressionPattern()
{
    // Without the lookbehind this would also match inside every complete token, and the repair
    // would tear it apart.
    static const QRegularExpression re(QStringLiteral("(?<!\\[)EXP/%1\\]").arg(QLatin1String(kName)));
    return re;
}

const QRegularExpression& unclosedExpressionPattern()
{
    // The possessive tail takes the name whole, so no shorter part of a complete token's name can match.
    static const QRegularExpression re(QStringLiteral("\\[EXP/[a-z0-9]+_[a-z0-9]++(?!\\])"));
    return re;
}

QList<ExpressionSpan> buildExpressionSpans(const QString& text)
{
    // Joined in order, the spans give back the text exactly; callers add up their lengths to find
    // offsets. Empty text gives an empty list.
    QList<ExpressionSpan> spans;
    qsizetype position = 0;
    auto it = expressionPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Adjacent tokens leave no empty span between them.
        if (match.capturedStart() > position)
            spans.append({false, text.mid(position, match.capturedStart() - position), {}});
        const QString token = match.captured();
        // Drops the five characters "[EXP/" and the closing "]": for the 13 characters of
        // "[EXP/ck_doge]" this is mid(5, 7), "ck_doge".
        const QString name = token.mid(5, token.size() - 6);
        if (Expressions::isName(name))
            spans.append({true, token, Expressions::assetOf(name)});
        else
            spans.append({false, token, {}});
        position = match.capturedEnd();
    }
    // The text behind the last token, or the whole text when there was none.
    if (position < text.size())
        spans.append({false, text.mid(position), {}});
    return spans;
}

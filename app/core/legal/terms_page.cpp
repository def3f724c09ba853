/*
 * Supplies the texts of two legal pages and opens them. The show methods push the same page name
 * and differ only in the kind they pass; titleOf() and bodyOf() turn such a kind into a title and
 * a text. The texts are compiled in, so changing one needs a new build. C++ and QML share the
 * single object from instance().
 */
#include "terms_page.h"

#include "core/router/page_navigation.h"

#include <QJSEngine>

namespace {

// In this raw literal each line break and blank line is part of the text. The title follows the
// opening bracket directly, so no empty line comes first.
const char16_t kPrivacyPolicy[] = uR"(《Marlowfen 隐私政策》

本政策说明 Marlowfen（以下简称“本应用”）如何收集、使用、存储和保护您的个人信息。您使用本应用，即表示您同意本政策的全部内容。

一、我们收集的信息
1. 账号信息：手机号、用户名、昵称、头像。
2. 使用信息：消息内容、聊天记录、发布的内容、登录时间等，仅用于向您提供服务。
3. 设备信息：设备型号、系统版本，用于保障安全与运行稳定。

二、信息的使用
1. 提供并改进本应用的各项服务。
2. 处理您的举报与屏蔽请求。
3. 保障账号安全，发现并处理异常行为。

三、信息的存储与保护
1. 您的消息与数据存储在本应用的服务器上，我们采取合理的安全措施加以保护。
2. 登录密码保存在您设备的系统安全存储（Keychain/Keystore）中，不以明文形式上传。
3. 我们采取措施防止个人信息遭到未经授权的访问、使用或泄露。

四、信息的共享
我们不会出售您的个人信息。仅在以下情形对外提供：
1. 获得您的同意；
2. 法律法规或有权机关要求；
3. 为保护本应用的合法权益所必需。

五、您的权利
1. 您可以查看和修改个人资料。
2. 您可以申请注销账号并删除相关数据。
3. 您可以通过应用内的设置或联系客服行使上述权利。

六、未成年人保护
未成年人应在监护人的指导和同意下使用本应用。

七、政策更新
本政策如有更新，我们将在应用内公告。

八、联系我们
如您对本政策有任何疑问，请通过应用内的客服渠道与我们联系。
)";

const char16_t kUserAgreement[] = uR"(《Marlowfen 用户协议》

欢迎使用 Marlowfen（以下简称“本应用”）。您点击“同意”并注册或登录，即表示您已阅读并接受本协议的全部内容。

一、服务说明
本应用提供即时通讯、内容分享与团队协作服务，您可以与好友交流文字、图片、语音和视频。

二、账号与安全
1. 您应妥善保管账号与密码，并对账号下的一切行为负责。
2. 如发现账号被盗用，请及时向我们举报并修改密码。

三、用户行为规范（零容忍条款）
本应用对以下行为零容忍：
1. 发布违法、色情、暴力、仇恨、骚扰、威胁、侮辱、诽谤或歧视性内容；
2. 骚扰、霸凌、人身攻击及其他辱骂行为；
3. 发送垃圾信息、恶意广告、实施诈骗或传播恶意链接；
4. 冒充他人或使用虚假身份；
5. 侵犯他人知识产权、隐私权、名誉权或肖像权；
6. 传播病毒或以其他方式危害网络安全；
7. 其他违反法律法规的行为。

四、内容与滥用举报机制
1. 您可以长按消息并选择“举报”，或在用户主页选择“举报该用户”。
2. 我们会审核每一条举报，并视情况采取删除内容、警告、限制功能或封禁账号等措施。
3. 我们对举报人的信息予以保护。

五、用户屏蔽（拉黑）机制
您屏蔽某位用户后，该用户的消息将立即从您的列表和界面中移除，您也不会再收到其消息与动态。您可以随时解除屏蔽。

六、内容所有权与授权
您对自己发布的内容享有所有权，并授予本应用非独占的许可，以便在服务范围内存储、展示和传播。

七、免责声明
本应用按现状提供服务。因不可抗力、网络故障或第三方原因造成的服务中断或数据丢失，本应用不承担责任，法律另有规定的除外。

八、协议变更
本协议如有变更，我们将在应用内公告；您继续使用即视为接受变更后的协议。

九、联系我们
如有疑问或需要举报，请使用应用内的举报功能或联系客服。

十、其他
本协议适用中华人民共和国法律，自您同意之日起生效。
)";

} // namespace

TermsPage& TermsPage::instance()
{
    static TermsPage* page = new TermsPage;
    return *page;
}

TermsPage* TermsPage::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void TermsPage::showUserAgreement(QQuickItem* context)
{
    // The kind travels as a plain int, 0 for the agreement and 1 for the policy, so reordering the
    // enum changes the numbers passed.
    PageNavigation::instance().pushFullScreenPage(context, QStringLiteral("TermsPage"),
                                                  {{QStringLiteral("kind"), int(Kind::UserAgreement)}});
}

void TermsPage::showPrivacyPolicy(QQuickItem* context)
{
    PageNavigation::instance().pushFullScreenPage(context, QStringLiteral("TermsPage"),
                                                  {{QStringLiteral("kind"), int(Kind::PrivacyPolicy)}});
}

QString TermsPage::titleOf(Kind kind)
{
    return kind == Kind::PrivacyPolicy ? QStringLiteral("隐私政策") : QStringLiteral("用户协议");
}

QString TermsPage::bodyOf(Kind kind)
{
    // No length is given, so reading stops at the zero that ends the literal; any kind but
    // PrivacyPolicy gets the agreement.
    return QString::fromUtf16(kind == Kind::PrivacyPolicy ? kPrivacyPolicy : kUserAgreement);
}

// Input checks shared by the login and registration pages.
const MAINLAND_MOBILE = /^((13|14|15|17|18)[0-9]{1}\d{8})$/;

/** An 11-digit mainland mobile number beginning with 13, 14, 15, 17 or 18. */
export function checkTel(phone: string | null | undefined): boolean {
  return typeof phone === 'string' && MAINLAND_MOBILE.test(phone);
}

/** The first complaint about a login form, or null when it may be sent. */
export function loginFormError(phone: string, password: string): string | null {
  if (!phone) return '手机号不能为空';
  if (!checkTel(phone)) return '手机号格式不正确';
  if (!password) return '密码不能为空';
  return null;
}

/** The first complaint before asking for a registration code, or null. */
export function codeRequestError(name: string, phone: string): string | null {
  if (!name || !name.trim()) return '昵称不能为空！';
  if (!phone) return '手机号不能为空！';
  if (!checkTel(phone)) return '手机号格式不正确！';
  return null;
}

export function registerFormError(form: { name: string; telephone: string; password: string; code: string }): string | null {
  return (
    codeRequestError(form.name, form.telephone) ??
    (!form.password ? '密码不能为空！' : null) ??
    (!form.code ? '验证码不能为空！' : null)
  );
}

// Registration: the verification code and the account itself, with the cropped avatar uploaded afterwards.
import { siteinfo } from '@/config/siteinfo';
import { uploadFile } from '@/features/rest/upload';
import { fetchRegister, getCode, sendCode } from './api';
import { codeRequestError, registerFormError } from './checks';
import { passwordDigest } from './remember';

interface RegisterForm {
  name: string;
  telephone: string;
  password: string;
  code: string;
}

/**
 * Asks the server for a code and has it texted. Returns the complaint when the form is not ready; otherwise the
 * wait before the next request starts whatever the server answered, so it resolves null even after a failure.
 */
export async function requestCode(name: string, phone: string): Promise<string | null> {
  const complaint = codeRequestError(name, phone);
  if (complaint) return complaint;
  try {
    const answer = await getCode(phone);
    if (answer.code === 200 && answer.data != null && answer.data !== '') await sendCode(phone, String(answer.data));
  } catch {
    /* the request layer has reported it */
  }
  return null;
}

type RegisterOutcome = { ok: true; avatarUploaded: boolean | null } | { ok: false; message: string };

export async function register(form: RegisterForm, avatar: Blob | null): Promise<RegisterOutcome> {
  const complaint = registerFormError(form);
  if (complaint) return { ok: false, message: complaint };
  let answer;
  try {
    answer = await fetchRegister({
      name: form.name.trim(),
      telephone: form.telephone,
      password: passwordDigest(form.password),
      code: form.code.trim(),
    });
  } catch (e) {
    return { ok: false, message: e instanceof Error ? e.message : '注册失败' };
  }
  if (answer.code !== 200) return { ok: false, message: answer.message || '注册失败' };
  if (!avatar || answer.data?.id == null) return { ok: true, avatarUploaded: null };
  try {
    const file = new File([avatar], 'file.png', { type: avatar.type || 'image/png' });
    const stored = (await uploadFile(siteinfo.userIconBucket, file, String(answer.data.id), answer.token)) as
      | { code?: number }
      | undefined;
    return { ok: true, avatarUploaded: stored?.code === 200 };
  } catch {
    return { ok: true, avatarUploaded: false };
  }
}

// Endpoints of login, session and registration. Phones are taken as 11 digits and sent with the "+86" prefix;
// passwords travel only as their MD5 digest.
import { request } from '@/features/rest/request';

export interface Envelope<T = unknown> {
  code: number;
  message?: string;
  data?: T;
  token?: string;
}

export interface UserRecord {
  id: number;
  name?: string;
  motto?: string;
  telephone?: string;
  [key: string]: unknown;
}

const withAreaCode = (phone: string) => '+86' + phone;

const call = <T>(config: Parameters<typeof request>[0]) => request(config) as Promise<Envelope<T>>;

/** `passwordMd5` is already the lower-case hex digest; the clear password never reaches this layer. */
export const login = (telephone: string, passwordMd5: string) =>
  call<UserRecord>({
    url: '/user/login',
    method: 'post',
    params: { telephone: withAreaCode(telephone), password: passwordMd5 },
  });

export const logout = () => call<null>({ url: '/user/logout', method: 'get' });

export const getInfo = () => call<Record<string, unknown>>({ url: '/account/data', method: 'get' });

export const getDataSecond = () => call<Record<string, unknown>>({ url: '/account/data/second', method: 'get' });

export const getUserInfo = (uid: number | string) =>
  call<UserRecord>({ url: '/user/' + encodeURIComponent(String(uid)), method: 'get' });

export const getUserId = (phone: string) =>
  call<number>({ url: '/user/id/' + encodeURIComponent(withAreaCode(phone)), method: 'get' });

export const fetchRegister = (form: { name: string; telephone: string; password: string; code: string }) =>
  call<{ id: number }>({
    url: '/user/register',
    method: 'post',
    data: { ...form, telephone: withAreaCode(form.telephone) },
  });

export const getCode = (phone: string) =>
  call<string>({ url: '/code/register/' + encodeURIComponent(withAreaCode(phone)), method: 'get' });

export const sendCode = (phone: string, code: string) =>
  call<unknown>({ url: '/sms/send', method: 'get', params: { phone, code } });

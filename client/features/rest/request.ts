// The one request instance every API call goes through: base URL and time-out, the app headers, the session
// token, form encoding and the handling of failed answers. It hands the whole envelope to the caller and never
// looks at `code`; it never retries.
import axios, { AxiosError, type AxiosRequestConfig, type InternalAxiosRequestConfig } from 'axios';
import { siteinfo } from '@/config/siteinfo';
import { elementNotices, type RequestNotices } from './notices';

export interface Envelope<T = any> {
  code: number;
  message: string;
  data: T;
  token?: string;
}

type RequestConfig = AxiosRequestConfig;

interface RequestOptions {
  /** The session token held by the application store, read at the moment each request is sent. */
  getToken?: () => string | null | undefined;
  /** Runs when the user confirms the session-expired dialog (stop the push connection, drop the token, open login). */
  onSessionExpired?: () => void | Promise<void>;
  /** UI used for toasts and the dialog; tests replace it. */
  notices?: RequestNotices;
}

const FORM_TYPE = 'application/x-www-form-urlencoded';
const LOGIN_PATH = '/user/login';
const DEFAULT_TIMEOUT_MS = 20_000;
const TOAST_MS = 5_000;
export const BAD_REQUEST_TEXT = '备注长度不能超过2000字符';
export const UNREACHABLE_TEXT = '无法连接服务器，请检查网络后重试';
const TIMEOUT_TEXT = '服务器响应超时，请稍后重试';

const options: Required<RequestOptions> = {
  getToken: () => null,
  onSessionExpired: () => {},
  notices: elementNotices,
};
let sessionDialogShown = false;

export function configureRequest(next: RequestOptions): void {
  Object.assign(options, Object.fromEntries(Object.entries(next).filter(([, v]) => v !== undefined)));
}

/** Only for tests: forget that the session-expired dialog was shown in this page's life. */
export function resetRequestStateForTests(): void {
  sessionDialogShown = false;
}

function originOf(url: string): string | null {
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

// The token is a credential for our API server only; absolute URLs elsewhere (object-store hosts, service
// accounts' web hooks) must not receive it.
function goesToApiServer(url: string): boolean {
  if (!/^[a-z][a-z0-9+.-]*:/i.test(url)) return true;
  return originOf(url) === originOf(siteinfo.baseUrl);
}

function prepareRequest(config: InternalAxiosRequestConfig): InternalAxiosRequestConfig {
  config.baseURL = siteinfo.baseUrl;
  const headers = config.headers;
  if (headers.get('Content-Type') === FORM_TYPE && config.data && typeof config.data === 'object') {
    const form = new URLSearchParams();
    for (const [k, v] of Object.entries(config.data as Record<string, unknown>)) {
      if (v !== undefined) form.append(k, v === null ? '' : String(v));
    }
    config.data = form.toString();
  }
  const token = options.getToken();
  const url = config.url ?? '';
  if (token && url !== LOGIN_PATH && goesToApiServer(url)) headers.set('access-token', token);
  headers.set('x-app-language', 'zh-CN');
  headers.set('x-app-type', '2');
  headers.set('x-app-version', '1');
  return config;
}

async function showSessionExpired(): Promise<void> {
  if (sessionDialogShown) return;
  sessionDialogShown = true;
  if (await options.notices.confirmSessionExpired()) await options.onSessionExpired();
}

function handleFailure(error: unknown): Promise<never> {
  const status = error instanceof AxiosError ? error.response?.status : undefined;
  if (status === 401 || status === 403) {
    void showSessionExpired().catch((e) => console.warn('重新登录失败', e));
  } else if (status === 400) {
    options.notices.error(BAD_REQUEST_TEXT, TOAST_MS);
  } else if (error instanceof AxiosError && !error.response) {
    // Nothing came back: the server is down or out of reach. The transport's own text means nothing to users.
    const timedOut = error.code === AxiosError.ECONNABORTED || error.code === AxiosError.ETIMEDOUT;
    options.notices.error(timedOut ? TIMEOUT_TEXT : UNREACHABLE_TEXT, TOAST_MS);
  } else {
    options.notices.error(error instanceof Error ? error.message : String(error), TOAST_MS);
  }
  return Promise.reject(error);
}

export const http = axios.create({ baseURL: siteinfo.baseUrl, timeout: DEFAULT_TIMEOUT_MS });

http.interceptors.request.use((config) => {
  try {
    return prepareRequest(config);
  } catch (error) {
    console.error('请求准备失败', error);
    throw error;
  }
});
http.interceptors.response.use((response) => response.data, handleFailure);

export function request<T = any>(config: RequestConfig): Promise<Envelope<T>> {
  return http.request(config) as unknown as Promise<Envelope<T>>;
}

export default request;

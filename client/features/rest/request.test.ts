import { AxiosError, AxiosHeaders, type InternalAxiosRequestConfig } from 'axios';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BAD_REQUEST_TEXT, UNREACHABLE_TEXT, configureRequest, http, request, resetRequestStateForTests } from './request';
import { siteinfo } from '@/config/siteinfo';
import { dataUrlToFile, uploadFile } from './upload';
import { applyFriend, FindUser } from './api/contacts';
import { receiveMessage, revokeMsg } from './api/message';

type Answer = { status: number; body?: unknown } | Error;

const sent: InternalAxiosRequestConfig[] = [];
let answers: Array<(c: InternalAxiosRequestConfig) => Answer> = [];
const notices = { error: vi.fn(), confirmSessionExpired: vi.fn(async () => false) };
const onSessionExpired = vi.fn();
let token: string | null = null;

http.defaults.adapter = async (config) => {
  sent.push(config);
  const answer = (answers.shift() ?? (() => ({ status: 200, body: { code: 200, message: '', data: null } })))(config);
  if (answer instanceof Error) throw new AxiosError(answer.message, 'ERR_NETWORK', config);
  const response = { data: answer.body, status: answer.status, statusText: '', headers: {}, config };
  if (answer.status >= 200 && answer.status < 300) return response;
  throw new AxiosError(`Request failed with status code ${answer.status}`, 'ERR_BAD_REQUEST', config, null, response);
};

beforeEach(() => {
  sent.length = 0;
  answers = [];
  token = null;
  notices.error.mockReset();
  notices.confirmSessionExpired.mockReset().mockResolvedValue(false);
  onSessionExpired.mockReset();
  resetRequestStateForTests();
  configureRequest({ getToken: () => token, onSessionExpired, notices });
  siteinfo.baseUrl = 'http://api.test:8080';
});

const header = (i: number, name: string) => AxiosHeaders.from(sent[i].headers).get(name);
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('preparing requests', () => {
  it.each([
    ['a path', '/friend/accept', 'tok'],
    ['the login path', '/user/login', undefined],
    ['a path that only starts like login', '/user/login/sms', 'tok'],
    ['an absolute address of the API server', 'http://api.test:8080/file/upload', 'tok'],
    ['another host (web hook, storage)', 'https://hooks.example.com/bot', undefined],
  ])('token on %s', async (_name, url, expected) => {
    token = 'tok';
    await request({ url, method: 'post' });
    expect(header(0, 'access-token') ?? undefined).toBe(expected);
    expect([header(0, 'x-app-language'), header(0, 'x-app-type'), header(0, 'x-app-version')]).toEqual(['zh-CN', '2', '1']);
  });

  it('the held token wins over a given one; a given one stays when none is held', async () => {
    token = 'held';
    await request({ url: '/a', headers: { 'access-token': 'given' } });
    token = null;
    await request({ url: '/a', headers: { 'access-token': 'given' } });
    expect([header(0, 'access-token'), header(1, 'access-token')]).toEqual(['held', 'given']);
  });

  it('form-encodes with the form content type and sends objects as JSON otherwise', async () => {
    await request({
      url: '/webrtc/voice',
      method: 'post',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      data: { uid: 5, note: 'a b&c=d', skip: undefined },
    });
    await request({ url: '/message', method: 'post', data: { content: 'x' } });
    expect(sent[0].data).toBe('uid=5&note=a+b%26c%3Dd');
    expect(sent[1].data).toBe('{"content":"x"}');
    expect(header(1, 'Content-Type')).toMatch(/application\/json/);
  });

  it('reads the base URL at call time and keeps the default time-out', async () => {
    siteinfo.baseUrl = 'http://other.test';
    await request({ url: '/x' });
    expect(sent[0].baseURL).toBe('http://other.test');
    expect(sent[0].timeout).toBe(20_000);
  });
});

describe('handling answers', () => {
  it('resolves any 2xx answer to its envelope, whatever its code', async () => {
    answers.push(() => ({ status: 200, body: { code: 500, message: 'bad', data: null } }));
    await expect(request({ url: '/x' })).resolves.toEqual({ code: 500, message: 'bad', data: null });
    expect(notices.error).not.toHaveBeenCalled();
  });

  it.each([
    ['400', { status: 400 }, BAD_REQUEST_TEXT],
    ['500', { status: 500 }, 'Request failed with status code 500'],
    ['no answer', new Error('Network Error'), UNREACHABLE_TEXT],
  ] as const)('%s: a toast for 5 seconds, then the caller sees the failure', async (_name, answer, text) => {
    answers.push(() => answer);
    await expect(request({ url: '/x' })).rejects.toBeInstanceOf(AxiosError);
    expect(notices.error).toHaveBeenCalledWith(text, 5000);
    expect(sent).toHaveLength(1); // no retry
  });

  it('shows the session-expired dialog once per page life, whatever was chosen', async () => {
    answers.push(() => ({ status: 401 }), () => ({ status: 403 }));
    await Promise.allSettled([request({ url: '/a' }), request({ url: '/b' })]);
    await flush();
    expect(notices.confirmSessionExpired).toHaveBeenCalledTimes(1);
    expect(onSessionExpired).not.toHaveBeenCalled(); // cancelled
    answers.push(() => ({ status: 401 }));
    await expect(request({ url: '/c' })).rejects.toBeInstanceOf(AxiosError);
    await flush();
    expect(notices.confirmSessionExpired).toHaveBeenCalledTimes(1);
  });

  it('confirming runs the log-in-again action', async () => {
    notices.confirmSessionExpired.mockResolvedValue(true);
    answers.push(() => ({ status: 403 }));
    await expect(request({ url: '/a' })).rejects.toBeInstanceOf(AxiosError);
    await flush();
    expect(onSessionExpired).toHaveBeenCalledTimes(1);
    expect(notices.error).not.toHaveBeenCalled();
  });
});

describe('uploading', () => {
  it('sends nothing to storage when no signature is granted', async () => {
    answers.push(() => ({ status: 200, body: { code: 500, message: 'no', data: null } }));
    await expect(uploadFile('ovix-user-icon', new Blob(['x']), '42')).resolves.toEqual({});
    expect(sent).toHaveLength(1);
  });

  it('signs, then posts the signed fields in order and the file last', async () => {
    answers.push(
      () => ({
        status: 200,
        body: { code: 200, data: { host: 'http://api.test:8080/oss', parameters: { policy: 'p', key: 'k', signature: 's' } } },
      }),
      () => ({ status: 200, body: { code: 200, message: 'ok', data: null } }),
    );
    const answer = await uploadFile('ovix-user-icon', 'data:image/png;base64,iVBORw==', '42', 'new-token');
    expect(answer).toEqual({ code: 200, message: 'ok', data: null });
    expect(sent[0].url).toBe('/file/upload/sign');
    expect(sent[0].params).toEqual({ bucket: 'ovix-user-icon', name: '42' });
    expect(header(0, 'access-token')).toBe('new-token');
    expect(sent[1].url).toBe('http://api.test:8080/oss');
    expect(sent[1].timeout).toBe(1_000_000);
    const form = sent[1].data as FormData;
    expect([...form.keys()]).toEqual(['policy', 'key', 'signature', 'file']);
    expect((form.get('file') as File).name).toBe('file.png');
  });

  it('turns data URLs into named files', async () => {
    const file = dataUrlToFile('data:image/svg+xml;charset=utf-8,%3Csvg%2F%3E');
    expect([file.name, file.type, await file.text()]).toEqual(['file.svg', 'image/svg+xml', '<svg/>']);
    expect(() => dataUrlToFile('not a data url')).toThrow();
  });
});

describe('endpoint paths', () => {
  it.each([
    ['request text with & and #', () => applyFriend(5, 'hi & bye #1'), '/friend/apply/5?message=hi%20%26%20bye%20%231'],
    ['acknowledgement', () => receiveMessage('9007199254740991', '3'), '/message/receive/9007199254740991?action=3'],
    ['recall', () => revokeMsg(77, '0'), '/message/revoke/77?action=0'],
    ['user search by phone', () => FindUser('13800000000'), '/user/find/+8613800000000'],
  ])('%s', async (_name, call, url) => {
    await call();
    expect(sent[0].url).toBe(url);
  });
});

// The other person of a scenario as a plain REST client: logs in and sends text without a window of its own.
import { expect } from '@playwright/test';
import { createHash } from 'node:crypto';
import { DEMO_PASSWORD } from './session';

export async function apiLogin(apiBase: string, phone: string): Promise<string> {
  const password = createHash('md5').update(DEMO_PASSWORD).digest('hex');
  const answer = await fetch(`${apiBase}/user/login?telephone=%2B86${phone}&password=${password}`, { method: 'POST' });
  const body = (await answer.json()) as { code: number; token?: string };
  expect(body.code).toBe(200);
  return body.token!;
}

/** Sends a text message (format 0) whose stored content is `content`, exactly as given. */
export async function sendText(apiBase: string, token: string, uid: number, content: string): Promise<void> {
  const answer = await fetch(`${apiBase}/message`, {
    method: 'POST',
    headers: { 'access-token': token, 'content-type': 'application/json' },
    body: JSON.stringify({ uid, content, format: 0 }),
  });
  expect(((await answer.json()) as { code: number }).code).toBe(200);
}

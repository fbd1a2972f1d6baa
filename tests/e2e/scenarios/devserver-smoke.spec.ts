// The reference server answers a demo login over HTTP, from a page's origin, with CORS.
import { test, expect } from '@playwright/test';
import { createHash } from 'node:crypto';
import { startDevserver } from '../support/devserver';

test('a demo user logs in over HTTP and loads the account snapshot', async ({ request }) => {
  const server = await startDevserver({ demo: true });
  try {
    const password = createHash('md5').update('ovix1234').digest('hex');
    const login = await request.post(`${server.apiBase}/user/login`, {
      params: { telephone: '+8613800000001', password },
      headers: { Origin: 'ovix://app' },
    });
    expect(login.status()).toBe(200);
    expect(login.headers()['access-control-allow-origin']).toBe('ovix://app');
    const answer = await login.json();
    expect(answer.code).toBe(200);
    expect(answer.data.name).toBe('林晓');

    const snapshot = await request.get(`${server.apiBase}/account/data`, { headers: { 'access-token': answer.token } });
    const data = (await snapshot.json()).data;
    expect(data.friendList.map((u: { name: string }) => u.name)).toEqual(['小澜']);
    expect(data.groupList).toHaveLength(2);

    const wrong = await request.post(`${server.apiBase}/user/login`, {
      params: { telephone: '+8613800000001', password: createHash('md5').update('nope').digest('hex') },
    });
    expect((await wrong.json()).code).toBe(403);
  } finally {
    await server.stop();
  }
});

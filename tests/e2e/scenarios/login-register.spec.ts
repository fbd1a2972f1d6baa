// Registering a new account with a verification code and a cropped avatar, then logging in with it.
import { test, expect } from '@playwright/test';
import { png } from '../support/png';
import { startDevserver } from '../support/devserver';
import { launchChromium, logIn, toast } from '../support/session';

test('register with a code and a cropped avatar, then log in as the new user', async () => {
  const server = await startDevserver({ demo: true });
  const browser = await launchChromium();
  try {
    const page = await (await browser.newContext()).newPage();
    await page.goto(server.apiBase + '/login');
    await page.getByTestId('goto-register').click();
    await expect(page.getByTestId('register-page')).toBeVisible();

    await page.getByTestId('register-get-code').click();
    await expect(toast(page, '昵称不能为空！')).toBeVisible();

    await page.getByTestId('register-avatar-file').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: png(320, 240, (x, y) => [x % 256, y % 256, 160]) });
    await expect(page.locator('.ovix-avatar-cropper')).toBeVisible();
    await expect(page.locator('.ovix-avatar-cropper .cropper-crop-box')).toBeVisible();
    await page.getByTestId('crop-confirm').click();
    await expect(page.locator('.ovix-avatar-cropper')).toBeHidden();
    await expect(page.getByTestId('register-avatar')).toHaveAttribute('src', /^data:image\/png/);

    const phone = '13912345678';
    await page.getByPlaceholder('请输入昵称').fill('新同学');
    await page.getByPlaceholder('请输入手机号').fill(phone);
    await page.getByPlaceholder('请输入密码').fill('s3cret-pass');
    await page.getByTestId('register-get-code').click();
    await expect(page.getByTestId('register-get-code')).toHaveText(/获取验证码\(\d+\)/);
    await expect(page.getByTestId('register-get-code')).toBeDisabled();

    await page.getByPlaceholder('请输入验证码').fill('000000');
    await page.getByTestId('register-submit').click();
    await expect(page.locator('.el-message').last()).toBeVisible();
    await expect(page.getByTestId('register-submit')).toBeEnabled();
    await expect(page.getByTestId('register-page')).toBeVisible();

    // The test server issues a fixed code instead of texting one.
    await page.getByPlaceholder('请输入验证码').fill(server.smsCode);
    const registered = page.waitForResponse((r) => r.url().includes('/user/register'));
    await page.getByTestId('register-submit').click();
    const answer = await (await registered).json();
    expect(answer.code).toBe(200);
    await expect(toast(page, '注册成功!')).toBeVisible();
    await expect(page.getByTestId('login-page')).toBeVisible();

    // The cropped avatar is stored under the new user's id, 256 pixels square.
    const avatar = await page.request.get(`${server.apiBase}/file/ovix-user-icon/${answer.data.id}`);
    expect(avatar.ok()).toBe(true);
    const bytes = await avatar.body();
    expect([bytes.readUInt32BE(16), bytes.readUInt32BE(20)]).toEqual([256, 256]);

    await logIn(page, phone, 's3cret-pass');
    await expect(page.getByTestId('toolbar-name')).toHaveText('新同学');
  } finally {
    await browser.close();
    await server.stop();
  }
});

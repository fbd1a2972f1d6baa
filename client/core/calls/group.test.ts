import { describe, expect, it } from 'vitest';
import { callEndTime, callListLine, callListTitle, groupCallNotice, groupCallRecord, groupEventOf, maySelectMore, participantsOf, roomTag, timedOut } from '.';

const TAG = 'u' + 'a'.repeat(31);

describe('group call records pushed to the client', () => {
  it.each<[string, Record<string, unknown>, unknown]>([
    ['911 invites with the members and the group', { action: '911', content: '{"1":"林晓","2":"陈默"}', extra: TAG, title: '{"groupId":5}' }, { type: 'invite', kind: 'groupRtcVideo', from: 1, tag: TAG, groupId: 5, members: [{ uid: 1, name: '林晓' }, { uid: 2, name: '陈默' }] }],
    ['910 from the contacts has no group', { action: '910', content: '{"1":"林晓"}', extra: TAG }, { type: 'invite', kind: 'groupRtcVoice', from: 1, tag: TAG, groupId: 0, members: [{ uid: 1, name: '林晓' }] }],
    ['an invitation without members is dropped', { action: '911', content: '[1,2]', extra: TAG }, null],
    ['912 tells whether the camera is on', { action: '912', content: '{"video":0}', extra: TAG }, { type: 'acceptRtc', from: 1, tag: TAG, video: false }],
    ['918 is a status', { action: '918', extra: TAG }, { type: 'status', from: 1, tag: TAG, status: 1 }],
    ['915 "false" switches off, anything else on', { action: '915', content: 'false', extra: TAG }, { type: 'voiceSwitch', from: 1, tag: TAG, on: false }],
    ['920 takes the tag from the JSON in extra', { action: '920', content: 'v=0', extra: `{"tag":"${TAG}","audio":1,"video":1}` }, { type: 'acceptOffer', from: 1, tag: TAG, sdp: 'v=0', video: true }],
    ['920 with a broken extra has no tag', { action: '920', content: 'v=0', extra: '{bad' }, null],
    ['922 with a broken candidate is dropped', { action: '922', content: '{bad', extra: TAG }, null],
    ['a record without a tag is dropped', { action: '924', extra: '' }, null],
    ['one-to-one records are not group events', { action: '902', extra: TAG }, null],
  ])('%s', (_name, record, event) => {
    expect(groupEventOf({ sender: '1', ...record } as never)).toEqual(event);
  });

  it('reads member maps from untrusted text, keeping only positive ids', () => {
    expect(participantsOf('{"3":"王芳","x":"?","-1":"y","4":7}')).toEqual([{ uid: 3, name: '王芳' }, { uid: 4, name: '' }]);
    expect(participantsOf('not json')).toEqual([]);
  });
});

describe('group call bookkeeping', () => {
  it('makes 32-character tags of letters and digits', () => {
    const tag = roomTag();
    expect(tag).toMatch(/^u[0-9A-Za-z]{31}$/);
    expect(roomTag(() => 0.999999)).toBe('u' + 'z'.repeat(31));
  });

  it('lets the picker reach nine with the own user and no further; removing one frees a place', () => {
    expect(maySelectMore(1, 7, 9)).toBe(true);
    expect(maySelectMore(1, 8, 9)).toBe(false);
    expect(maySelectMore(3, 5, 9)).toBe(true);
    expect(maySelectMore(3, 6, 9)).toBe(false);
  });

  it('times out only those with neither media nor a status, never the own user', () => {
    const members = [1, 2, 3, 4].map((uid) => ({ uid, name: '' }));
    expect(timedOut(members, 1, new Set([1, 2]), { 3: 2 })).toEqual([4]);
  });

  it.each([
    ['a connected call', '00:01:05', { content: '已接通', action: '912', unread: 0, callTime: '00:01:05' }],
    ['an unanswered one', '', { content: '取消通话', action: '913', unread: 1, callTime: '' }],
  ])('records %s', (_name, rtcTime, expected) => {
    const row = groupCallRecord({ caller: 1, kind: 'groupRtcVideo', members: { 1: '林晓', 2: '陈默' }, tag: TAG, rtcTime, reason: '取消通话', now: 5 });
    expect(row).toMatchObject({ ...expected, sender: 1, receiver: 1, video: 1, audio: 0, extra: TAG, createTime: 5 });
    expect(callListTitle(row)).toBe('林晓发起了视频通话');
    expect(callListLine(row)).toBe(' (2人)林晓,陈默');
  });

  it('shows the end time as a full date and time, also for a call of today', () => {
    const today = new Date();
    today.setHours(15, 4, 5);
    expect(callEndTime({ createTime: today.getTime() })).toBe(
      `${today.getFullYear()}年${String(today.getMonth() + 1).padStart(2, '0')}月${String(today.getDate()).padStart(2, '0')}日 15:04:05`,
    );
    expect(callEndTime({ createTime: 'never' })).toBe('');
  });

  it('escapes the caller name in the group notice', () => {
    const text = groupCallNotice({ callerName: '<b>x</b>', kind: 'groupRtcVoice', rtcTime: '00:00:09' });
    expect(text).toContain('&lt;b&gt;x&lt;/b&gt;');
    expect(text).toContain('语音通话已结束，通话时长 00:00:09');
  });
});

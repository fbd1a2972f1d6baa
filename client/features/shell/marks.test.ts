// The pin, mute, owner, speaking and call marks are drawn as SVG: without a colour emoji font (Debian's default)
// an emoji mark is an empty box.
import { describe, expect, it } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import ConversationItem from '@/features/conversations/ConversationItem.vue';
import GroupMembers from '@/features/groups/GroupMembers.vue';
import MessageContent from '@/features/chat/MessageContent.vue';
import GroupTile from '@/features/calls/group/GroupTile.vue';

const EMOJI = /\p{Extended_Pictographic}/u;
const context = { userId: 1, userName: '我' };
const call = (type: string) => ({ id: 1, type: 'chat', action: '901', format: 0, sender: 2, receiver: 1, content: JSON.stringify({ type, text: '通话时长 00:12' }) });
const tile = { uid: 2, name: '陈默', self: false, video: false, muted: false, cameraOff: false, speaking: true, canRecall: false };

const marks: Array<[string, () => VueWrapper, string]> = [
  ['pinned', () => mount(ConversationItem, { props: { reply: { type: 'chat', sender: 2, top: 1, content: 'x' }, context, active: false } }), 'reply-pinned'],
  ['muted', () => mount(ConversationItem, { props: { reply: { type: 'chat', sender: 2, disturb: 1, content: 'x' }, context, active: false } }), 'reply-muted'],
  ['group owner', () => mount(GroupMembers, { props: { members: [{ uid: 2, name: '陈默' }], ownerId: 2, userId: 1, aliasMap: {} } }), 'group-owner-mark'],
  ['voice call', () => mount(MessageContent, { props: { message: call('voice'), userId: 1 } }), 'call-record'],
  ['video call', () => mount(MessageContent, { props: { message: call('video'), userId: 1 } }), 'call-record'],
  ['speaking', () => mount(GroupTile, { props: tile }), 'group-call-speaking'],
];

describe('marks', () => {
  it.each(marks)('the %s mark is an SVG icon, not an emoji', (_mark, render, testId) => {
    const mark = render().get(`[data-test="${testId}"]`);
    expect(mark.find('svg').exists()).toBe(true);
    expect(mark.text()).not.toMatch(EMOJI);
  });
});

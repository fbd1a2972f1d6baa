// The group call controller, for the side that calls and the side that is called alike: local media, one
// peer connection per other participant (a full mesh), signalling, statuses, the timer and the closing. The
// window reads `view`. One group call at a time; its late callbacks are told from the next call's by `serial`.
import { reactive } from 'vue';
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import {
  memberMapOf,
  offersTo,
  roomTag,
  timedOut,
  timerText,
  typeCode,
  type EndReason,
  type GroupEvent,
  type GroupKind,
  type Participant,
} from '@/core/calls';
import { sendBufferTag } from '@/core/push';
import { siteinfo } from '@/config/siteinfo';
import { showWin } from '@/features/windows/helpers';
import { store } from '@/store';
import * as api from './api';
import { hangupTone, ring, stopRing } from '../tones';
import { speakingMeter } from './speaking';
import { writeGroupCallRecord } from './record-writer';
import { PeerLink } from '../peer-link';
import { freshView } from './group-call-view';

const NO_ANSWER_MS = 60_000;
const CLOSE_DELAY_MS = 1_500;

const selfId = () => Number(store.state.user.user?.id);

class GroupCall {
  readonly view = reactive(freshView());
  private serial = 0;
  private open = false;
  private local: MediaStream | null = null;
  /** One connection per other participant, each with its own ordered work and held candidates. */
  private links = new Map<number, PeerLink>();
  private meters = new Map<number, () => void>();
  private noAnswer: ReturnType<typeof setTimeout> | undefined;
  private recallTimers = new Map<number, ReturnType<typeof setTimeout>>();
  private tick: ReturnType<typeof setInterval> | undefined;
  private rtcTime = '';

  get busy(): boolean {
    return this.open;
  }

  /** Calling side: `others` are the chosen participants; `groupId` the group it starts from (0: contacts). */
  start(kind: GroupKind, others: Participant[], groupId: number): void {
    const me = selfId();
    const name = String(store.state.user.user?.name ?? '');
    this.begin(kind, true, me, groupId, roomTag(), [{ uid: me, name }, ...others.filter((p) => p.uid !== me)]);
    this.view.headset = true;
    void this.acquire().then(async (ok) => {
      if (!ok) return;
      const map = memberMapOf(this.view.memberList);
      await (kind === 'groupRtcVideo' ? api.groupVideo : api.groupVoice)(map, this.view.tag, groupId).catch(() => undefined);
    });
    const serial = this.serial;
    this.noAnswer = setTimeout(() => serial === this.serial && this.markTimedOut(), NO_ANSWER_MS);
  }

  handle(event: GroupEvent): void {
    if (event.type === 'invite') return this.invited(event);
    if (!this.open || event.tag !== this.view.tag) return;
    const v = this.view;
    switch (event.type) {
      case 'acceptRtc':
        if (!v.caller && !v.acceptCall) return;
        if (v.caller) stopRing();
        v.userVideoObj[event.from] = !event.video;
        delete v.userStatusObj[event.from];
        if (offersTo(v.caller, v.acceptCall)) this.offer(event.from);
        return;
      case 'acceptOffer':
        return this.answerOffer(event.from, event.sdp, event.video);
      case 'answer':
        return void this.links.get(event.from)?.accept(event.sdp);
      case 'transmitIce':
        return void this.links.get(event.from)?.addCandidate(event.candidate);
      case 'status':
        v.userStatusObj[event.from] = event.status;
        if (event.status === 1) this.drop(event.from);
        return;
      case 'voiceSwitch':
        v.userMuteObj[event.from] = !event.on;
        return;
      case 'cameraSwitch':
        v.userVideoObj[event.from] = !event.on;
        return;
    }
    if (v.caller) {
      // Only the end of the call concerns the caller among the rest: its connections go, the window stays.
      if (event.type === 'handleUp') [...this.links.keys()].forEach((uid) => this.drop(uid));
      return;
    }
    switch (event.type) {
      case 'addGroup': {
        const known = new Set(v.memberList.map((m) => m.uid));
        const fresh = event.members.filter((m) => !known.has(m.uid));
        v.memberList.push(...fresh);
        if (this.local) fresh.forEach((m) => this.connect(m.uid));
        return;
      }
      case 'voiceDisable':
        v.headset = true;
        this.setMic(false);
        return;
      case 'voiceResume':
        v.headset = false;
        this.setMic(true);
        return;
      case 'cancelCall':
        stopRing();
        return this.close('取消通话');
      case 'handleUp':
        return this.close('挂断电话');
      case 'groupOtherAccept':
      case 'groupOtherReject':
        ElMessage.error('已经在其他设备接听');
        stopRing();
        return this.close('已经在其他设备接听');
    }
  }

  /** Called side: "接听". */
  accept(): void {
    if (!this.open || this.view.caller || !this.view.isReady || this.view.acceptCall) return;
    stopRing();
    this.view.acceptCall = true;
    void api.groupAccept(this.view.kind === 'groupRtcVideo' ? 1 : 0, this.view.tag).catch(() => undefined);
  }

  /** "挂断"; the caller of a connected call chooses between leaving (`'quit'`) and ending it for all (`'finish'`). */
  hangup(choice: 'quit' | 'finish' = 'quit'): void {
    if (!this.open) return;
    const tag = this.view.tag;
    if (this.view.caller && !this.view.callFlag) {
      void api.groupCancel(tag).catch(() => undefined);
      sendBufferTag(null);
      return this.close('取消通话');
    }
    if (!this.view.caller && !this.view.callFlag) {
      void api.groupReject(tag).catch(() => undefined);
      sendBufferTag(null);
      return this.close('拒绝通话');
    }
    void api.groupQuit(tag).catch(() => undefined);
    if (choice === 'finish') void api.groupFinish(tag).catch(() => undefined);
    sendBufferTag(null);
    this.close('退出通话');
  }

  toggleMic(): void {
    // A called participant whom the caller muted cannot switch the microphone back on.
    if (!this.open || (!this.view.caller && this.view.headset)) return;
    this.setMic(!this.view.isAudio);
  }

  toggleCamera(): void {
    if (!this.open) return;
    const on = !this.view.isVideo;
    this.view.isVideo = on;
    this.local?.getVideoTracks().forEach((t) => (t.enabled = on));
    this.view.userVideoObj[selfId()] = !on;
    void api.cameraSwitch(this.view.tag, on).catch(() => undefined);
  }

  /** Caller: "成员麦克风". */
  toggleHeadset(): void {
    if (!this.open || !this.view.caller) return;
    this.view.headset = !this.view.headset;
    void (this.view.headset ? api.voiceResume : api.voiceDisable)(this.view.tag).catch(() => undefined);
  }

  /** Caller: "添加成员". */
  addMembers(fresh: Participant[]): void {
    if (!this.open || !this.view.caller || !fresh.length) return;
    const map = memberMapOf(this.view.memberList);
    void api.groupAdd(map, memberMapOf(fresh), typeCode(this.view.kind), this.view.tag).catch(() => undefined);
    this.view.memberList.push(...fresh);
  }

  /** Caller: ring a participant with a status again. */
  recall(uid: number): void {
    if (!this.open || !this.view.caller) return;
    const v = this.view;
    delete v.userStatusObj[uid];
    this.drop(uid);
    void api.groupRecall(v.tag, memberMapOf(v.memberList), typeCode(v.kind), uid).catch(() => undefined);
    clearTimeout(this.recallTimers.get(uid));
    const serial = this.serial;
    this.recallTimers.set(
      uid,
      setTimeout(() => {
        if (serial === this.serial && !v.streams[uid] && !v.userStatusObj[uid]) v.userStatusObj[uid] = 4;
      }, NO_ANSWER_MS),
    );
  }

  private invited(event: Extract<GroupEvent, { type: 'invite' }>): void {
    // Busy in any call: the caller hears busy and nothing is shown.
    if (this.open || store.state.user.onLine) {
      void api.groupBusy(event.tag).catch(() => undefined);
      return;
    }
    this.begin(event.kind, false, event.from, event.groupId, event.tag, event.members);
    showWin();
    const serial = this.serial;
    void this.acquire().then((ok) => {
      if (!ok) return;
      this.view.memberList.forEach((m) => m.uid !== selfId() && this.connect(m.uid));
    });
    this.noAnswer = setTimeout(() => {
      if (serial !== this.serial) return;
      if (this.view.acceptCall) return this.markTimedOut();
      stopRing();
      this.close('取消通话');
    }, NO_ANSWER_MS);
  }

  private begin(kind: GroupKind, caller: boolean, callerId: number, groupId: number, tag: string, members: Participant[]): void {
    this.serial += 1;
    this.open = true;
    this.rtcTime = '';
    Object.assign(this.view, freshView(), { visible: true, kind, caller, callerId, groupId, tag, memberList: members });
    store.commit('user/SET_ONLINE', true);
    store.commit('user/SET_RTC_TIME', '');
    sendBufferTag(tag);
    ring(kind.includes('Video') ? 'video' : 'voice');
  }

  private async acquire(): Promise<boolean> {
    const serial = this.serial;
    let stream: MediaStream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: true, video: this.view.kind === 'groupRtcVideo' });
    } catch (error) {
      console.warn('获取本地媒体失败', error);
      if (serial !== this.serial || !this.open) return false;
      ElMessage.error('请检测摄像头/语音');
      void (this.view.caller ? api.groupCancel : api.groupReject)(this.view.tag).catch(() => undefined);
      this.close('取消通话');
      return false;
    }
    if (serial !== this.serial || !this.open) {
      stream.getTracks().forEach((t) => t.stop());
      return false;
    }
    this.local = stream;
    this.view.streams[selfId()] = stream;
    this.meter(selfId(), stream);
    this.view.isReady = true;
    return true;
  }

  /** The connection to `uid`, made with all local tracks when there is none. */
  private connect(uid: number): PeerLink {
    const existing = this.links.get(uid);
    if (existing) return existing;
    const serial = this.serial;
    const tag = this.view.tag;
    const link: PeerLink = new PeerLink(
      () => serial === this.serial && this.open,
      {
        candidate: (c) => {
          if (serial === this.serial) void api.transmitIce(uid, tag, c).catch(() => undefined);
        },
        track: (stream) => this.received(serial, uid, link, stream),
      },
      siteinfo.rtc_config,
    );
    this.links.set(uid, link);
    if (this.local) link.addStream(this.local);
    return link;
  }

  private received(serial: number, uid: number, link: PeerLink, stream: MediaStream): void {
    if (serial !== this.serial || this.links.get(uid) !== link) return;
    if (this.view.streams[uid] === stream) return;
    this.view.streams[uid] = stream;
    delete this.view.userStatusObj[uid];
    this.meter(uid, stream);
    if (!this.view.callFlag) {
      this.view.callFlag = true;
      this.startTimer();
    }
  }

  private offer(uid: number): void {
    // A participant who comes back (recalled) gets a fresh connection.
    if (this.view.caller) this.drop(uid);
    const tag = this.view.tag;
    const video = this.view.kind === 'groupRtcVideo' ? 1 : 0;
    void this.connect(uid).offer((sdp) => api.transmitOffer(uid, sdp, video, tag));
  }

  private answerOffer(uid: number, sdp: string, video: boolean): void {
    const tag = this.view.tag;
    void this.connect(uid).answer(sdp, (answer) => api.transmitAnswer(uid, answer, 1, video ? 1 : 0, tag));
  }

  /** Closes the connection to one participant and forgets its media. */
  private drop(uid: number): void {
    this.links.get(uid)?.close();
    this.links.delete(uid);
    this.meters.get(uid)?.();
    this.meters.delete(uid);
    delete this.view.streams[uid];
    delete this.view.user_voice[uid];
  }

  private setMic(on: boolean): void {
    this.view.isAudio = on;
    this.local?.getAudioTracks().forEach((t) => (t.enabled = on));
    this.view.userMuteObj[selfId()] = !on;
    void api.voiceSwitch(this.view.tag, on).catch(() => undefined);
  }

  private meter(uid: number, stream: MediaStream): void {
    this.meters.get(uid)?.();
    this.meters.set(uid, speakingMeter(stream, (speaking) => (this.view.user_voice[uid] = speaking)));
  }

  private markTimedOut(): void {
    const v = this.view;
    for (const uid of timedOut(v.memberList, selfId(), new Set(Object.keys(v.streams).map(Number)), v.userStatusObj)) v.userStatusObj[uid] = 4;
  }

  private startTimer(): void {
    let seconds = 0;
    clearInterval(this.tick);
    this.tick = setInterval(() => {
      seconds += 1;
      this.rtcTime = timerText(seconds);
      this.view.timerStr = this.rtcTime;
      store.commit('user/SET_RTC_TIME', this.rtcTime);
    }, 1000);
  }

  /** The one closing of a call: a single record whatever ends it. */
  private close(reason: EndReason): void {
    if (!this.open) return;
    const v = this.view;
    const serial = this.serial;
    this.open = false;
    clearTimeout(this.noAnswer);
    this.recallTimers.forEach((t) => clearTimeout(t));
    this.recallTimers.clear();
    clearInterval(this.tick);
    [...this.links.keys()].forEach((uid) => this.drop(uid));
    this.meters.forEach((stop) => stop());
    this.meters.clear();
    this.local?.getTracks().forEach((t) => t.stop());
    this.local = null;
    store.commit('user/SET_ONLINE', false);
    hangupTone();
    void writeGroupCallRecord({
      caller: v.callerId,
      kind: v.kind,
      members: memberMapOf(v.memberList),
      tag: v.tag,
      rtcTime: this.rtcTime,
      reason,
      groupId: v.groupId,
    }).catch((e) => console.warn('通话记录写入失败', e));
    setTimeout(() => serial === this.serial && Object.assign(this.view, freshView()), CLOSE_DELAY_MS);
  }
}

export const groupCall = new GroupCall();

// The receipt builder and the renderer as the till's page runs them, bundled for a test to load
// into the real host's page. Only the modules under test are bundled, not the whole app.
import {createHostAdapter} from '../../../ui/src/core/host/adapter.ts';
import {findHostBridge} from '../../../ui/src/core/host/bridge.ts';
import {createHostChannel} from '../../../ui/src/core/host/channel.ts';
import {renderHtmlToPixels} from '../../../ui/src/core/print/renderHtmlToPixels.ts';
import {buildReceiptHtml, normalizeReceiptSettings, qrPictureDataUrl} from '../../../ui/src/domain/receipt/index.ts';

window.__verbixPrint = {
  adapter: createHostAdapter(createHostChannel(() => findHostBridge(window))),
  renderHtmlToPixels,
  buildReceiptHtml,
  normalizeReceiptSettings,
  qrPictureDataUrl,
};

// A TCP pass-through between the page and the backend that can cut one sale short: once armed,
// the first answer to POST /api/sales is held back, `onAnswer` runs (it kills the backend), and
// the page's connection is dropped. The backend writes that answer only after its transaction
// committed, so the sale is stored while the till never hears of it.
import net from 'node:net';

const SALE_REQUEST = 'POST /api/sales HTTP/1.1';

export function startSaleGate(targetPort) {
  const sockets = new Set();
  let armed = null;
  let salePosts = 0;
  const server = net.createServer((client) => {
    const upstream = net.connect(targetPort, '127.0.0.1');
    let saleOnThisConnection = false;
    for (const socket of [client, upstream]) {
      socket.setNoDelay(true);
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
      socket.on('error', () => {});
    }
    // Browsers do not pipeline: the next bytes back after a sale request are its answer.
    client.on('data', (chunk) => {
      if (chunk.includes(SALE_REQUEST)) {
        salePosts += 1;
        saleOnThisConnection = armed !== null;
      }
      upstream.write(chunk);
    });
    upstream.on('data', (chunk) => {
      if (saleOnThisConnection && armed) {
        const onAnswer = armed;
        armed = null;
        onAnswer();
        client.destroy();
        upstream.destroy();
        return;
      }
      client.write(chunk);
    });
    client.on('close', () => upstream.destroy());
    upstream.on('close', () => client.destroy());
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        // Resolves once a sale's answer was cut off.
        cutNextSaleAnswer(onAnswer) {
          return new Promise((done) => {
            armed = () => {
              onAnswer();
              done();
            };
          });
        },
        salePosts: () => salePosts,
        close: () =>
          new Promise((done) => {
            for (const socket of sockets) socket.destroy();
            server.close(done);
          }),
      }),
    );
  });
}

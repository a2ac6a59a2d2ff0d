#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server/equipment/almitec/AlmitecDisplay.h"
#include "server/equipment/almitec/AlmitecFrame.h"
#include "tools/sim/almitec/AlmitecPrinterParse.h"

/// An Almitec SEC-DSDT V1 board on loopback, for tests and manual runs: one UDP socket that decodes
/// the server's frames (outputs into a relay timeline, display texts into their two lines, alert
/// signals), answers status requests and pushes status frames for the inputs the test sets; two TCP
/// listeners that play the totem's peripherals (bytes a reader sends on demand, bytes received
/// captured and read as printed tickets). All socket work runs on the simulator's own thread; the
/// methods below may be called from any thread.
class AlmitecBoardSim {
 public:
  using ms = std::chrono::milliseconds;

  struct Config {
    QString endereco = QStringLiteral("127.0.0.1");
    quint16 portaUDP = 0;  ///< 0 = an ephemeral port
    std::array<quint16, 2> portasTCP{0, 0};
    /// Whether each peripheral listener runs at all.
    std::array<bool, 2> tcpAtivo{true, true};
    /// Period of unasked status frames once the server's address is known; 0 = none.
    ms periodoStatus{0};
    /// Whether a status request is answered with a status frame.
    bool responderStatus = true;
    /// When a ticket is cut on this peripheral (0 or 1), input `entradaSensorTicket` goes active
    /// ("ticket in the mouth") until RetirarTicket. -1 = no printer automation.
    int perifericoImpressora = -1;
    int entradaSensorTicket = 0;
  };

  /// What the server sent on the board link, in arrival order.
  struct Evento {
    enum class Tipo { StatusRequest, Saidas, Display, Sinal, Outro, Invalido };
    Tipo tipo = Tipo::Outro;
    ms instante{0};  ///< since Start
    QByteArray bruto;
    almitec::TAlmitecFrame frame;
    almitec::TAlmitecSaidasLidas saidas;     // Saidas
    almitec::TAlmitecDisplayLinhas display;  // Display
    bool sinalLigado = false;                // Sinal
    QString erro;                            // Invalido
  };

  /// One relay switched by an outputs frame.
  struct EventoRele {
    ms instante{0};
    int rele = 0;
    bool ligado = false;
    bool comTempo = false;  ///< pulse-time flag
    quint8 tempo = 0;       ///< time byte
  };

  AlmitecBoardSim();
  ~AlmitecBoardSim();
  AlmitecBoardSim(const AlmitecBoardSim&) = delete;
  AlmitecBoardSim& operator=(const AlmitecBoardSim&) = delete;

  /// Opens the sockets and starts the simulator's thread, with no input active and nothing
  /// recorded. Throws Exception when it cannot.
  void Start(const Config& config);
  void Start() { Start(Config{}); }
  void Stop();

  quint16 PortaUDP() const { return portaUDP_.load(); }
  quint16 PortaTCP(int periferico) const { return portasTCP_[periferico].load(); }

  // ---- Inputs ----
  /// Sets the inputs and pushes a status frame reporting them (once the server's address is known).
  void SetEntradas(const almitec::TEntradas& entradas);
  void SetEntrada(int numero, bool ativa);
  almitec::TEntradas Entradas() const;
  /// The ticket in the printer's mouth is taken: the sensor input goes inactive.
  void RetirarTicket();
  /// Sends a raw datagram to the server's last address. False when none is known yet.
  bool EnviarDatagrama(const QByteArray& bytes);

  // ---- Peripherals ----
  /// Sends bytes on a peripheral link (as a reader would); false when no server is connected there.
  bool EnviarTCP(int periferico, const QByteArray& bytes);
  /// Closes the server's connections on a peripheral link.
  void DerrubarTCP(int periferico);
  bool TCPConectado(int periferico);
  int ConexoesTCP(int periferico);
  QByteArray RecebidoTCP(int periferico);
  std::vector<TAlmitecTicketLido> Tickets(int periferico);

  // ---- What the server did ----
  // Each query first takes in every datagram and byte already sent to the simulator, so that it
  // sees all the server has done up to the call.

  /// Processes everything already waiting on the simulator's sockets (from any other thread).
  void Sincronizar();
  std::vector<Evento> Eventos();
  std::vector<Evento> Eventos(Evento::Tipo tipo);
  std::vector<EventoRele> Reles();
  std::vector<almitec::TAlmitecDisplayLinhas> Displays();
  /// The display's lines now (empty before the first display frame).
  almitec::TAlmitecDisplayLinhas DisplayAtual();
  std::vector<bool> Sinais();
  int StatusRequests();
  /// Forgets the events, relay timeline and bytes received (not the inputs or connections).
  void Limpar();

  /// Waits until `pronto` is true (it may call the simulator's methods); false after `timeout`.
  bool Aguardar(const std::function<bool()>& pronto, ms timeout);
  /// Waits until at least `n` events of the kind have arrived.
  bool AguardarEventos(Evento::Tipo tipo, std::size_t n, ms timeout);

  /// Called on the simulator's thread for every event (set before Start); the command-line program
  /// prints them.
  std::function<void(const Evento&)> OnEvento;
  std::function<void(int periferico, const QByteArray&)> OnTCP;

 private:
  struct Cliente {
    int fd = -1;
  };
  void Loop();
  void ExecutarNoLoop(std::function<void()> tarefa);
  void Acordar();
  /// Reads one datagram; false when none was waiting (`esperar` false).
  bool ReceberUDP(bool esperar);
  bool AceitarTCP(int periferico);
  /// Reads from one client; false when nothing was waiting (`esperar` false) or it closed.
  bool ReceberTCP(int periferico, std::size_t indice, bool esperar);
  void EnviarStatusLocked();
  void RegistrarLocked(Evento evento);
  ms Agora() const;

  Config config_;
  std::thread thread_;
  std::atomic<bool> rodando_{false};
  int udpFd_ = -1;
  std::array<int, 2> listenFd_{-1, -1};
  std::array<std::vector<Cliente>, 2> clientes_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<quint16> portaUDP_{0};
  std::array<std::atomic<quint16>, 2> portasTCP_{};
  std::chrono::steady_clock::time_point inicio_;
  std::chrono::steady_clock::time_point proximoStatus_;

  mutable std::mutex mutex_;
  std::condition_variable mudou_;
  std::deque<std::function<void()>> tarefas_;
  bool temServidor_ = false;
  QByteArray servidorAddr_;  // sockaddr_in of the server's board link
  almitec::TEntradas entradas_{};
  std::vector<Evento> eventos_;
  std::vector<EventoRele> reles_;
  int statusRequests_ = 0;
  std::array<QByteArray, 2> recebido_;
  std::array<int, 2> conexoes_{0, 0};
  std::array<int, 2> cortesVistos_{0, 0};
};
